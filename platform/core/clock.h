// The platform clock: a monotonic microsecond count and the device's millisecond tick count.
//
// Normally the clock follows real time. Automation and tests switch it to virtual time, where it
// moves only through advance_to(); everything that waits for a deadline (message queues, window
// timers, the wave-out devices) then waits for the clock instead of the wall.
#pragma once

#include <cstdint>

namespace platform {

// Microseconds since the clock started (process start, or the start of virtual time).
std::int64_t now_us();
// A real-time now_us() value on the system's monotonic clock (CLOCK_MONOTONIC, in microseconds),
// so that programs can put their time stamps on one clock.
std::int64_t monotonic_us(std::int64_t now);

// The device's millisecond tick count; wraps after about 49.7 days.
std::uint32_t tick_count();

// Something that becomes due at a known time: a virtual wave-out device finishing a buffer, a
// window timer. Under virtual time the driver steps the clock from one due time to the next.
class DueSource {
 public:
  virtual ~DueSource() = default;
  // Clock time of the next event, or -1 when nothing is pending. Called from any thread.
  virtual std::int64_t next_due_us() = 0;
  // The clock has reached `now`; deliver whatever is due (typically by posting messages).
  virtual void on_time(std::int64_t now) = 0;
};

namespace vclock {

// Switches the whole process to virtual time starting at `start_us`. Call before other threads
// wait on the clock.
void enable(std::int64_t start_us = 0);
void disable();
bool enabled();

// Moves virtual time forward to `t` (never backward), lets every due source deliver, then marks
// every message queue busy and wakes it so each rechecks its deadlines.
void advance_to(std::int64_t t);

void add_source(DueSource* s);
void remove_source(DueSource* s);

// The earliest due time among the sources and the message queues' own deadlines; -1 if none.
std::int64_t next_due_us();

}  // namespace vclock
}  // namespace platform
