// The window messages of the emulated device, its key numbers and how parameters are packed.
//
// Numbers are this platform's own. User messages start at msg::kUser (1024), so applications keep
// their private numbers. 0x3B0-0x3BF belong to the wave-out device's notifications.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/core/queue.h"
#include "platform/raster/geometry.h"

namespace platform {
namespace msg {

// Window lifecycle and state. Sent unless noted.
constexpr std::uint32_t kCreate = 0x0101;     // lparam: const CreateParams*; result -1 refuses
constexpr std::uint32_t kDestroy = 0x0102;    // the window is going; it still exists
constexpr std::uint32_t kSize = 0x0103;       // lparam: pack_size(client w, h)
constexpr std::uint32_t kMove = 0x0104;       // lparam: pack_point(screen x, y)
constexpr std::uint32_t kActivate = 0x0105;   // wparam: 1 activated, 0 deactivated; lparam: other
constexpr std::uint32_t kSetFocus = 0x0106;   // wparam: window that lost the focus (or 0)
constexpr std::uint32_t kKillFocus = 0x0107;  // wparam: window that gets the focus (or 0)
constexpr std::uint32_t kPaint = 0x0108;      // generated when the queue is empty
constexpr std::uint32_t kClose = 0x0109;      // asks the window to close; default destroys it
constexpr std::uint32_t kEraseBackground = 0x010A;
constexpr std::uint32_t kSettingChange = 0x010B;  // wparam: which setting (kSettingWorkArea...)
constexpr std::uint32_t kCopyData = 0x010C;       // wparam: sender; lparam: const CopyData*
constexpr std::uint32_t kEnable = 0x010D;         // wparam: 1 enabled, 0 disabled
constexpr std::uint32_t kShow = 0x010E;           // wparam: 1 shown, 0 hidden

// Time, commands, menus.
constexpr std::uint32_t kTimer = 0x0110;          // wparam: timer id; generated
constexpr std::uint32_t kCommand = 0x0111;        // wparam: command id; lparam: source window
constexpr std::uint32_t kInitMenuPopup = 0x0112;  // wparam: menu handle; lparam: bar button id
constexpr std::uint32_t kHotKey = 0x0113;         // wparam: hot-key id; lparam: key | down << 16

// Keys (posted from host input to the focus window).
constexpr std::uint32_t kKeyDown = 0x0120;     // wparam: key::; lparam: repeat count
constexpr std::uint32_t kKeyUp = 0x0121;       // wparam: key::
constexpr std::uint32_t kChar = 0x0122;        // wparam: UTF-16 unit (made by translate_message)
constexpr std::uint32_t kSysKeyDown = 0x0123;  // key down while the alternate key is held
constexpr std::uint32_t kSysKeyUp = 0x0124;
constexpr std::uint32_t kComposition = 0x0125;  // input-method result; lparam: const char16_t*

// Pointer (the stylus). lparam: pack_point(client x, y); wparam: kPointer* flags.
constexpr std::uint32_t kPointerMove = 0x0130;
constexpr std::uint32_t kPointerDown = 0x0131;
constexpr std::uint32_t kPointerUp = 0x0132;
constexpr std::uint32_t kPointerDoubleClick = 0x0133;  // second press, class kClassDoubleClicks
constexpr std::uint32_t kCaptureLost = 0x0138;         // lparam: window that takes the capture

// Internal: a data copy posted from another thread; dispatch turns it into kCopyData.
constexpr std::uint32_t kCopyDataPosted = 0x01F0;
// Internal: the shell opens a bar button's pop-up (posted, so it runs outside input generation).
constexpr std::uint32_t kShellPopup = 0x01F1;

}  // namespace msg

// Settings-change values (wparam of msg::kSettingChange).
constexpr std::uint64_t kSettingWorkArea = 0x2F;
constexpr std::uint64_t kSettingInputPanel = 0xE0;
constexpr std::uint64_t kSettingReset = 0x3002;

// Pointer flags (wparam of pointer messages).
constexpr std::uint64_t kPointerPrimary = 1;
constexpr std::uint64_t kPointerShift = 4;
constexpr std::uint64_t kPointerControl = 8;

// Device key numbers (wparam of key messages). Letters and digits are their ASCII codes.
namespace key {
constexpr std::uint32_t kBackspace = 0x08;  // the phone's Back key
constexpr std::uint32_t kTab = 0x09;
constexpr std::uint32_t kReturn = 0x0D;  // action
constexpr std::uint32_t kEscape = 0x1B;  // back
constexpr std::uint32_t kSpace = 0x20;
constexpr std::uint32_t kPlus = 0x2B;   // desktop keyboards: "+" (and "="), the keypad's
constexpr std::uint32_t kMinus = 0x2D;  // desktop keyboards: "-", the keypad's
constexpr std::uint32_t kShift = 0x81;
constexpr std::uint32_t kControl = 0x82;
constexpr std::uint32_t kAlt = 0x83;
constexpr std::uint32_t kLeft = 0x84;
constexpr std::uint32_t kRight = 0x85;
constexpr std::uint32_t kUp = 0x86;
constexpr std::uint32_t kDown = 0x87;
constexpr std::uint32_t kDelete = 0x88;
constexpr std::uint32_t kInsert = 0x89;
constexpr std::uint32_t kHome = 0x8A;
constexpr std::uint32_t kEnd = 0x8B;
constexpr std::uint32_t kPageDown = 0x8C;
constexpr std::uint32_t kPageUp = 0x8D;
constexpr std::uint32_t kApps = 0x8E;   // context-menu key
constexpr std::uint32_t kSoft1 = 0x91;  // left soft key (F1)
constexpr std::uint32_t kSoft2 = 0x92;  // right soft key (F2)
constexpr std::uint32_t kF3 = 0x93;     // call
constexpr std::uint32_t kF4 = 0x94;     // end call
constexpr std::uint32_t kA = 'A';
constexpr std::uint32_t k0 = '0';
}  // namespace key

// Packing of points and sizes into lparam: x (or width) in the low 16 bits, y in the next 16,
// both signed.
inline std::int64_t pack_point(int x, int y) {
  return static_cast<std::int64_t>((static_cast<std::uint32_t>(y & 0xFFFF) << 16) |
                                   static_cast<std::uint32_t>(x & 0xFFFF));
}
inline std::int64_t pack_size(int w, int h) {
  return pack_point(w, h);
}
inline Point unpack_point(std::int64_t lparam) {
  auto v = static_cast<std::uint32_t>(lparam);
  return Point{static_cast<std::int16_t>(v & 0xFFFF), static_cast<std::int16_t>(v >> 16)};
}

// What a data-copy message carries. Valid only during the send.
struct CopyData {
  std::uint32_t kind = 0;
  const void* data = nullptr;
  std::size_t size = 0;  // bytes
};

}  // namespace platform
