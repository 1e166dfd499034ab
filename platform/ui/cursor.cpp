/*
 * Keeps one immutable object per pointer shape, so cursors can be compared by address, and
 * remembers the one shown last so that a caller can put it back.
 */
#include "platform/ui/cursor.h"

#include <array>
#include <utility>

#include "platform/ui/shell.h"

namespace platform {

namespace {

constexpr std::size_t kKinds = static_cast<std::size_t>(CursorKind::kHidden) + 1;
const Cursor* shown = nullptr;  // UI thread only

}  // namespace

const Cursor* load_cursor(CursorKind kind) {
  static const std::array<Cursor, kKinds> cursors = [] {
    std::array<Cursor, kKinds> a{};
    for (std::size_t i = 0; i < kKinds; ++i) a[i].kind = static_cast<CursorKind>(i);
    return a;
  }();
  return &cursors[static_cast<std::size_t>(kind)];
}

const Cursor* show_cursor(const Cursor* cursor) {
  // Null is remembered as null, not as the kHidden object.
  shell::set_cursor(cursor ? cursor->kind : CursorKind::kHidden);
  return std::exchange(shown, cursor);
}

const Cursor* shown_cursor() {
  return shown;
}

}  // namespace platform
