// Active objects and their scheduler: how work that completes later, on this thread or another,
// comes back to the user-interface thread.
//
// A CActive is marked active (set_active) when it starts waiting for something; whoever completes
// it calls notify(), from any thread; the scheduler then calls its run() on the user-interface
// thread. The scheduler hooks into the ordinary message loop through a hidden window of its own:
// notify() posts a private message to it, and the one platform timer on it serves every
// liba::Timer. There is one scheduler, owned by the application object (os::Application).
#pragma once

#include <atomic>
#include <functional>
#include <memory>

#include "foundation/liba/nocopy.h"
#include "foundation/liba/timer.h"
#include "platform/core/queue.h"

class CActiveScheduler;

class CActive : liba::Nocopy {
 public:
  CActive() = default;
  // Destroying a waiting object is a fatal error: cancel it first.
  virtual ~CActive();
  // The request has completed. Called on the user-interface thread, with the object idle again.
  virtual void run() = 0;
  // Stops the outstanding request; called by CActiveScheduler::cancel while the object waits.
  virtual void do_cancel() = 0;

  bool is_active() const { return active; }

 private:
  friend class CActiveScheduler;
  bool active = false;
};

class CActiveScheduler : liba::Nocopy {
 public:
  // The private message that makes the hidden window run process_actives().
  static constexpr unsigned kMessageProcess = 1029;
  // The identifier of the platform timer on the hidden window.
  static constexpr unsigned kTimerId = 1;
  // The timer check's "nothing to wait for", in milliseconds.
  static constexpr int kNothingToWait = 10000000;

  // Registers "CActiveSchedulerClass" with the application's module instance and creates the
  // hidden window "CActiveScheduler". Failures there are not examined: the scheduler then
  // simply never runs anything.
  explicit CActiveScheduler(const void* instance);
  virtual ~CActiveScheduler();

  // All but notify() on the user-interface thread only.
  void set_active(CActive& a);
  // Any thread: queues `a` to have run() called and wakes the user-interface thread.
  void notify(CActive& a);
  // Runs every queued object, in order of completion. Objects completed meanwhile wait for the
  // next message.
  bool process_actives();
  // Nothing if `a` is idle; else do_cancel(), idle again, and never run() for what is queued.
  void cancel(CActive& a);

  // The timers' side (liba::Timer): the list of started timers and the check that arms the
  // platform timer for the nearest expiry and completes the expired ones.
  void add_timer(liba::Timer::Impl& t);
  void remove_timer(liba::Timer::Impl& t);  // every occurrence
  void check_timers();

  // The hidden window's handle (0 if it could not be created).
  platform::WindowHandle window() const;

  struct State;

 private:
  std::unique_ptr<State> state;
};

// A callback on the user-interface thread that any thread may ask for: asks that come before it
// has run make one run, which sees whatever is newest. Waits for asks for its whole life.
class CActiveNotice : public CActive {
 public:
  CActiveNotice(CActiveScheduler& scheduler, std::function<void()> callback);
  ~CActiveNotice() override;
  // Any thread.
  void notify();

  void run() override;
  void do_cancel() override {}

 private:
  CActiveScheduler& scheduler_;
  std::function<void()> callback_;
  std::atomic<bool> pending_{false};
};
