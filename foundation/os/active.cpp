#include "foundation/os/active.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <vector>

#include "foundation/liba/mutex.h"
#include "foundation/liba/timer_impl.h"
#include "foundation/os/application.h"
#include "foundation/os/log.h"
#include "platform/core/clock.h"
#include "platform/ui/window.h"

CActive::~CActive() {
  if (active) os::fatal_error(u"CActive::~CActive()", u"Active object is already active");
}

struct CActiveScheduler::State {
  liba::Mutex mutex;
  // Completed objects waiting for run(), in order of completion. Under `mutex`.
  std::deque<CActive*> ready;
  // The batch process_actives() is working through. Under `mutex`, so that cancel() can take out
  // an object that an earlier run() of the same batch cancelled (and perhaps destroyed).
  std::deque<CActive*> running;
  // Started timers, in order of starting. User-interface thread only.
  std::vector<liba::Timer::Impl*> timers;
  platform::WindowHandle window = 0;
};

namespace {

constexpr char16_t kClassName[] = u"CActiveSchedulerClass";

std::int64_t scheduler_proc(platform::WindowHandle w, std::uint32_t id, std::uint64_t wparam,
                            std::int64_t lparam) {
  // Messages of the window's creation arrive before it knows its scheduler.
  if (auto* s = static_cast<CActiveScheduler*>(platform::window_user_data(w))) {
    if (id == CActiveScheduler::kMessageProcess) {
      s->process_actives();
    } else if (id == platform::msg::kTimer) {
      s->check_timers();
    }
  }
  return platform::default_window_proc(w, id, wparam, lparam);
}

}  // namespace

CActiveScheduler::CActiveScheduler(const void* instance) : state(std::make_unique<State>()) {
  platform::WindowClass c;
  c.name = kClassName;
  c.proc = scheduler_proc;
  c.style = platform::kClassRedrawVertical | platform::kClassRedrawHorizontal |
            platform::kClassDoubleClicks;
  c.instance = instance;
  platform::register_class(c);  // a later scheduler finds it registered; that is fine

  platform::CreateParams p;
  p.class_name = kClassName;
  p.title = u"CActiveScheduler";
  p.style = platform::kStylePopup;
  p.instance = instance;
  state->window = platform::create_window(p);
  if (state->window) platform::set_window_user_data(state->window, this);
}

CActiveScheduler::~CActiveScheduler() {
  if (state->window) {
    platform::set_window_user_data(state->window, nullptr);
    platform::destroy_window(state->window);
  }
}

platform::WindowHandle CActiveScheduler::window() const {
  return state->window;
}

void CActiveScheduler::set_active(CActive& a) {
  if (a.active) os::fatal_error(u"CActiveScheduler::set_active", u"Object is already active");
  a.active = true;
}

void CActiveScheduler::notify(CActive& a) {
  if (!a.active) os::fatal_error(u"CActiveScheduler::notify()", u"Active object is not active");
  {
    liba::ScopedLock lock(state->mutex);
    state->ready.push_back(&a);
  }
  platform::post_message(state->window, kMessageProcess);
}

bool CActiveScheduler::process_actives() {
  {
    liba::ScopedLock lock(state->mutex);
    state->running.insert(state->running.end(), state->ready.begin(), state->ready.end());
    state->ready.clear();
  }
  for (;;) {
    CActive* a;
    {
      liba::ScopedLock lock(state->mutex);
      if (state->running.empty()) break;
      a = state->running.front();
      state->running.pop_front();
    }
    if (!a->active) {
      os::fatal_error(u"CActiveScheduler::process_actives()",
                      u"Active object is not marked active");
    }
    a->active = false;
    a->run();
  }
  return true;
}

void CActiveScheduler::cancel(CActive& a) {
  if (!a.active) return;
  a.do_cancel();
  a.active = false;
  liba::ScopedLock lock(state->mutex);
  for (auto* list : {&state->ready, &state->running}) {
    list->erase(std::remove(list->begin(), list->end(), &a), list->end());
  }
}

void CActiveScheduler::add_timer(liba::Timer::Impl& t) {
  state->timers.push_back(&t);
}

void CActiveScheduler::remove_timer(liba::Timer::Impl& t) {
  auto& v = state->timers;
  v.erase(std::remove(v.begin(), v.end(), &t), v.end());
}

void CActiveScheduler::check_timers() {
  platform::kill_timer(state->window, kTimerId);
  std::uint32_t now = platform::tick_count();
  int wait = kNothingToWait;
  // notify() below may not touch `timers`, so iterating over it is safe.
  for (liba::Timer::Impl* t : state->timers) {
    auto remaining = static_cast<std::int32_t>(t->due - now);
    if (remaining > 0) {
      wait = std::min(wait, static_cast<int>(remaining));
      continue;
    }
    // An expired timer stays listed until its run(), so later checks do not queue it again. The
    // batch being run counts as queued too: a listener that restarts its own timer runs this
    // check while other expired timers of its batch still wait for their run().
    bool queued;
    {
      liba::ScopedLock lock(state->mutex);
      queued = std::find(state->ready.begin(), state->ready.end(), t) != state->ready.end() ||
               std::find(state->running.begin(), state->running.end(), t) != state->running.end();
    }
    if (!queued) notify(*t);
  }
  if (wait != kNothingToWait) {
    platform::set_timer(state->window, kTimerId, static_cast<std::uint32_t>(wait));
  }
}

namespace liba {

void Timer::Impl::run() {
  os::current_application()->scheduler().remove_timer(*this);
  owner.listener.on_timer(owner);
}

void Timer::Impl::do_cancel() {
  os::current_application()->scheduler().remove_timer(*this);
}

Timer::Timer(Listener& l) : impl(new Impl(*this)), listener(l) {}

Timer::~Timer() {
  cancel();
  delete impl;
}

void Timer::start(double seconds) {
  CActiveScheduler& s = os::current_application()->scheduler();
  if (impl->is_active()) s.cancel(*impl);
  // Truncated towards zero. Delays beyond what the 32-bit tick count can tell apart are limited
  // rather than left to an undefined conversion.
  double ms = std::trunc(seconds * 1000.0);
  if (!(ms > -2147483647.0)) ms = ms < 0 ? -2147483647.0 : 0.0;  // also NaN
  if (ms > 2147483647.0) ms = 2147483647.0;
  impl->due = platform::tick_count() + static_cast<std::uint32_t>(static_cast<std::int64_t>(ms));
  s.set_active(*impl);
  s.add_timer(*impl);
  s.check_timers();
}

void Timer::cancel() {
  os::current_application()->scheduler().cancel(*impl);
}

}  // namespace liba

CActiveNotice::CActiveNotice(CActiveScheduler& scheduler, std::function<void()> callback)
    : scheduler_(scheduler), callback_(std::move(callback)) {
  scheduler_.set_active(*this);
}

CActiveNotice::~CActiveNotice() {
  scheduler_.cancel(*this);
}

void CActiveNotice::notify() {
  if (!pending_.exchange(true, std::memory_order_acq_rel)) scheduler_.notify(*this);
}

void CActiveNotice::run() {
  // Ready for the next ask before this one is served, so none is lost.
  scheduler_.set_active(*this);
  pending_.store(false, std::memory_order_release);
  if (callback_) callback_();
}
