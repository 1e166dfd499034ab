// Between the clock and the queues; not for other users.
#pragma once

#include <cstdint>

namespace platform::detail {
void wake_all_queues();
std::int64_t earliest_queue_deadline();
}  // namespace platform::detail
