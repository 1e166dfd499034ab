/*
 * Keeps one shared Cursor per kind and remembers which one is shown. The shown pointer and the
 * listener are guarded by the same mutex, and cursors are compared by address.
 */
#include "platform/raster/cursor.h"

#include <array>
#include <mutex>
#include <utility>

namespace platform {

namespace {

// Counts on kAppStarting being the last enumerator; load_cursor() indexes its array by kind
// without a check.
constexpr std::size_t kKinds = static_cast<std::size_t>(CursorKind::kAppStarting) + 1;

std::mutex mutex;
const Cursor* shown = nullptr;
std::function<void(const Cursor*)>& listener() {
  static std::function<void(const Cursor*)> f;
  return f;
}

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
  std::function<void(const Cursor*)> notify;
  const Cursor* previous;
  {
    std::lock_guard lock(mutex);
    previous = std::exchange(shown, cursor);
    // The listener is copied under the lock but called after it, so it may call shown_cursor()
    // itself. Showing the same cursor again leaves the copy empty and notifies nobody.
    if (previous != cursor) notify = listener();
  }
  if (notify) notify(cursor);
  return previous;
}

const Cursor* shown_cursor() {
  std::lock_guard lock(mutex);
  return shown;
}

void set_cursor_listener(std::function<void(const Cursor*)> f) {
  std::lock_guard lock(mutex);
  listener() = std::move(f);
}

}  // namespace platform
