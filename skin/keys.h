// The form layer's own key codes, and how the device's keys map to them.
#pragma once

#include <cstdint>

namespace zazaviz {

enum KeyCode : int {
  kKeyNone = 0,
  kKeyShift = 1,
  kKeyControl = 2,
  kKeyAlt = 3,
  kKeyLeft = 4,
  kKeyRight = 5,
  kKeyUp = 6,
  kKeyDown = 7,
  kKeyEscape = 8,  // back
  kKeyEnter = 9,   // action
  kKeySpace = 10,
  kKeyBackspace = 11,
  kKeyDelete = 12,
  kKeyInsert = 13,
  kKeyHome = 14,
  kKeyEnd = 15,
  kKeyPageDown = 16,
  kKeyPageUp = 17,
  kKeyTab = 18,
  kKeyApps = 19,     // context-menu key
  kKeyA = 20,        // letters A to Z: 20 to 45
  kKey0 = 46,        // digits 0 to 9: 46 to 55
  kKeyCall = 56,     // F3
  kKeyEndCall = 57,  // F4
  kKeyPlus = 58,     // "+" (desktop keyboards)
  kKeyMinus = 59,    // "-"
};

// The code of a device key (platform::key numbers); 0 for every key without one.
int key_code(std::uint32_t platform_key);
// The device key of a code for is_key_down (shift, control, alternate); 0 for the others.
std::uint32_t platform_key(int key_code);

}  // namespace zazaviz
