// A one-shot timer whose expiry runs its listener on the user-interface thread.
//
// All timers share the scheduler's one platform timer (CActiveScheduler), which is always set to
// the nearest expiry in whole milliseconds. Use on the user-interface thread only, while the
// application object exists.
#pragma once

#include "foundation/liba/nocopy.h"

namespace liba {

class Timer : Nocopy {
 public:
  class Listener {
   public:
    virtual void on_timer(Timer& timer) = 0;
    virtual ~Listener() = default;
  };
  class Impl;

  // `listener` is not owned and must outlive the timer.
  explicit Timer(Listener& listener);
  virtual ~Timer();  // cancels

  // Expires `seconds` from now (truncated to whole milliseconds); a running timer is restarted.
  // The listener may start the timer again from on_timer.
  void start(double seconds);
  // After this, on_timer does not come, even if the timer has already expired.
  void cancel();

 private:
  Impl* impl;
  Listener& listener;
};

}  // namespace liba
