/*
 * Translates between the device's key numbers and the form layer's codes: key_code serves incoming
 * key messages, platform_key the opposite question of which device key to test for a modifier.
 */
#include "skin/keys.h"

#include "platform/ui/messages.h"

namespace zazaviz {

int key_code(std::uint32_t k) {
  namespace key = platform::key;
  // Letters and digits are consecutive in both numberings, so an offset is enough: 'C' gives 20 +
  // 2 = 22 and '7' gives 46 + 7 = 53. Reordering the enum would break this.
  if (k >= 'A' && k <= 'Z') return kKeyA + static_cast<int>(k - 'A');
  if (k >= '0' && k <= '9') return kKey0 + static_cast<int>(k - '0');
  switch (k) {
    case key::kShift:
      return kKeyShift;
    case key::kControl:
      return kKeyControl;
    case key::kAlt:
      return kKeyAlt;
    case key::kLeft:
      return kKeyLeft;
    case key::kRight:
      return kKeyRight;
    case key::kUp:
      return kKeyUp;
    case key::kDown:
      return kKeyDown;
    case key::kEscape:
      return kKeyEscape;
    case key::kReturn:
      return kKeyEnter;
    case key::kSpace:
      return kKeySpace;
    case key::kBackspace:
      return kKeyBackspace;
    case key::kDelete:
      return kKeyDelete;
    case key::kInsert:
      return kKeyInsert;
    case key::kHome:
      return kKeyHome;
    case key::kEnd:
      return kKeyEnd;
    case key::kPageDown:
      return kKeyPageDown;
    case key::kPageUp:
      return kKeyPageUp;
    case key::kTab:
      return kKeyTab;
    case key::kApps:
      return kKeyApps;
    case key::kF3:
      return kKeyCall;
    case key::kF4:
      return kKeyEndCall;
    case key::kPlus:
      return kKeyPlus;
    case key::kMinus:
      return kKeyMinus;
    default:
      return kKeyNone;
  }
}

// Not a full inverse of key_code: a code other than the three modifiers gives 0, which callers
// must take as no key.
std::uint32_t platform_key(int code) {
  switch (code) {
    case kKeyShift:
      return platform::key::kShift;
    case kKeyControl:
      return platform::key::kControl;
    case kKeyAlt:
      return platform::key::kAlt;
    default:
      return 0;
  }
}

}  // namespace zazaviz
