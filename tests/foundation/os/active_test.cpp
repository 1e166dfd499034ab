/*
 * Checks how timers and active objects get their calls: both wait until the user-interface thread
 * handles its messages, so nothing runs from inside start() or notify(). A test calls make_app()
 * first, since the scheduler belongs to the application, then starts a timer or marks an object
 * active and pumps messages. Timer tests move a virtual clock with run_until_ms() and can
 * therefore compare exact times, while the cross-thread test uses real time. Misuse of the
 * scheduler ends the process, so it is checked in death tests.
 */
#include "foundation/os/active.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "foundation/liba/timer.h"
#include "platform/core/process.h"
#include "platform/core/thread.h"
#include "tests/foundation/os/ui_fixture.h"

namespace {

using os::testing::UiThread;

// Records when its timer fired; may restart it or cancel another from on_timer.
class Recorder : public liba::Timer::Listener {
 public:
  void on_timer(liba::Timer& t) override {
    fired_at.push_back(platform::tick_count());
    // The time is recorded first, so then can decide by the number of calls so far, this one
    // included.
    if (then) then(t);
  }
  std::vector<std::uint32_t> fired_at;
  std::function<void(liba::Timer&)> then;
};

using TimerTest = UiThread;

TEST_F(TimerTest, HalfASecondFiresOnceAfter500ms) {
  make_app();
  Recorder r;
  liba::Timer t(r);
  t.start(0.5);
  run_until_ms(499);
  EXPECT_TRUE(r.fired_at.empty());
  run_until_ms(5000);
  EXPECT_EQ(r.fired_at, std::vector<std::uint32_t>{500});
}

TEST_F(TimerTest, SubMillisecondDelayFiresAtTheNextMessage) {
  make_app();
  Recorder r;
  liba::Timer t(r);
  t.start(0.0004);
  EXPECT_TRUE(r.fired_at.empty()) << "not from inside start()";
  pump();
  // The delay is shorter than one tick, so the call comes at time 0: handling messages is enough
  // and the clock need not move.
  EXPECT_EQ(r.fired_at, std::vector<std::uint32_t>{0});
}

TEST_F(TimerTest, RestartReplacesTheExpiry) {
  make_app();
  Recorder r;
  liba::Timer t(r);
  t.start(0.5);
  run_until_ms(200);
  // The new delay counts from this call, 200 + 500 = 700, and the expiry first set for 500 must
  // not fire.
  t.start(0.5);
  run_until_ms(5000);
  EXPECT_EQ(r.fired_at, std::vector<std::uint32_t>{700});
}

TEST_F(TimerTest, CancelAfterExpiryBeforeTheMessagePreventsTheCall) {
  make_app();
  Recorder r;
  liba::Timer t(r);
  t.start(0.0004);  // expired already: the scheduler's message is on its way
  t.cancel();
  run_until_ms(1000);
  EXPECT_TRUE(r.fired_at.empty());
  t.start(0.01);  // and the timer still works
  run_until_ms(2000);
  // The clock stood at 1000 when the timer was started again, so 10 ms more make 1010.
  EXPECT_EQ(r.fired_at, std::vector<std::uint32_t>{1010});
}

TEST_F(TimerTest, ThreeHoursDoNotArmThePlatformTimerByThemselves) {
  make_app();
  Recorder slow, quick;
  liba::Timer t(slow), nudge(quick);
  t.start(3 * 3600.0);
  EXPECT_EQ(platform::vclock::next_due_us(), -1) << "nothing to wait for";
  // 10800000 ms. The clock then goes a minute beyond this without a call, because no check of the
  // timers takes place; the recorded time is that of the check, not of the expiry.
  const std::int64_t due = 3 * 3600 * 1000;
  run_until_ms(due + 60000);
  EXPECT_TRUE(slow.fired_at.empty());
  nudge.start(0.001);  // this start's check finds the long timer expired
  pump();
  EXPECT_EQ(slow.fired_at, std::vector<std::uint32_t>{std::uint32_t(due + 60000)});
  run_until_ms(due + 70000);
  EXPECT_EQ(quick.fired_at.size(), 1u);
}

TEST_F(TimerTest, ListenerMayRestartItsTimer) {
  make_app();
  Recorder r;
  r.then = [&r](liba::Timer& t) {
    // Restarts after the first and second call and not after the third, which ends the series.
    // Each delay counts from the call before it, giving steps of 100.
    if (r.fired_at.size() < 3) t.start(0.1);
  };
  liba::Timer t(r);
  t.start(0.1);
  run_until_ms(5000);
  EXPECT_EQ(r.fired_at, (std::vector<std::uint32_t>{100, 200, 300}));
}

// Two timers expire at the same check; what the first listener does to the second (or to itself)
// must neither run the second twice nor run it after it was cancelled or destroyed.
TEST_F(TimerTest, ListenerActingOnATimerOfTheSameBatch) {
  make_app();
  Recorder a, b;
  // Held by pointer so that a listener can destroy the timer while the batch is being handled.
  auto second = std::make_unique<liba::Timer>(b);
  liba::Timer first(a);

  // The listener of first is called before that of second, so this cancels a timer that has
  // expired at the same check but has not been called yet.
  a.then = [&](liba::Timer&) { second->cancel(); };
  first.start(0.05);
  second->start(0.05);
  run_until_ms(1000);
  EXPECT_EQ(a.fired_at.size(), 1u);
  EXPECT_TRUE(b.fired_at.empty());

  // The pointer is captured by reference, so this destroys the timer that is created below, not
  // the one that second holds now.
  a.then = [&](liba::Timer&) { second.reset(); };
  first.start(0.05);
  second = std::make_unique<liba::Timer>(b);
  second->start(0.05);
  run_until_ms(2000);
  EXPECT_EQ(a.fired_at.size(), 2u);
  EXPECT_TRUE(b.fired_at.empty());

  a.then = [&](liba::Timer& self) {
    // True only for the call at 2050, the third in this test. The restart adds one at 2100, when
    // the size is 4 and the series stops.
    if (a.fired_at.size() == 3) self.start(0.05);
  };
  second = std::make_unique<liba::Timer>(b);
  first.start(0.05);
  second->start(0.05);
  run_until_ms(3000);
  EXPECT_EQ(a.fired_at, (std::vector<std::uint32_t>{50, 1050, 2050, 2100}));
  EXPECT_EQ(b.fired_at, std::vector<std::uint32_t>{2050}) << "once, though the check ran again";
}

class Waiter : public CActive {
 public:
  ~Waiter() override {
    // Destroying an object that is still active ends the process, so a waiting one is cancelled
    // first. This has to happen here and not in the base class, where do_cancel() would no longer
    // reach this override. The application must still exist at this point.
    if (is_active()) os::current_application()->scheduler().cancel(*this);
  }
  void run() override {
    runs.fetch_add(1);
    ran_on = platform::current_thread_id();
  }
  void do_cancel() override { cancels++; }
  std::atomic<int> runs{0};
  platform::ThreadId ran_on = 0;
  int cancels = 0;
};

using SchedulerTest = UiThread;

TEST_F(SchedulerTest, HiddenWindowOfItsOwnClass) {
  make_app();
  platform::WindowHandle w = app->scheduler().window();
  ASSERT_NE(w, 0u);
  EXPECT_EQ(platform::class_name(w), u"CActiveSchedulerClass");
  EXPECT_EQ(platform::window_text(w), u"CActiveScheduler");
  EXPECT_FALSE(platform::is_visible(w));
  EXPECT_EQ(platform::window_style(w) & platform::kStylePopup, platform::kStylePopup);
}

TEST_F(SchedulerTest, NotifyFromAnotherThreadRunsOnTheUiThread) {
  platform::vclock::disable();  // real time: the other thread really runs
  make_app();
  Waiter w;
  app->scheduler().set_active(w);
  std::thread other([&] { app->scheduler().notify(w); });
  other.join();
  EXPECT_EQ(w.runs.load(), 0) << "run() waits for the user-interface thread's message";
  // Limits the wait to ten seconds, so that a lost message fails the test and does not hang it.
  auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (w.runs.load() == 0 && std::chrono::steady_clock::now() < give_up) {
    pump();
    std::this_thread::yield();
  }
  EXPECT_EQ(w.runs.load(), 1);
  EXPECT_EQ(w.ran_on, platform::current_thread_id());
  EXPECT_FALSE(w.is_active());
}

TEST_F(SchedulerTest, CancelCallsDoCancelOnlyWhenWaiting) {
  make_app();
  Waiter w;
  app->scheduler().cancel(w);
  EXPECT_EQ(w.cancels, 0);
  app->scheduler().set_active(w);
  // The completion is already on its way when cancel() comes, yet the object still counts as
  // waiting: do_cancel() is called, and the later pump() must not run it.
  app->scheduler().notify(w);
  app->scheduler().cancel(w);
  EXPECT_EQ(w.cancels, 1);
  EXPECT_FALSE(w.is_active());
  pump();
  EXPECT_EQ(w.runs.load(), 0);
}

TEST_F(SchedulerTest, RunsInOrderOfCompletion) {
  make_app();
  std::vector<int> order;
  struct Tagged : CActive {
    Tagged(std::vector<int>& o, int t) : order(o), tag(t) {}
    void run() override { order.push_back(tag); }
    void do_cancel() override {}
    std::vector<int>& order;
    int tag;
  } a(order, 1), b(order, 2), c(order, 3);
  // All three are activated as 1, 2, 3 but completed as 3, 1, 2, so the result shows which of the
  // two orders counts.
  for (Tagged* x : {&a, &b, &c}) app->scheduler().set_active(*x);
  app->scheduler().notify(c);
  app->scheduler().notify(a);
  app->scheduler().notify(b);
  pump();
  EXPECT_EQ(order, (std::vector<int>{3, 1, 2}));
}

using SchedulerDeathTest = UiThread;

TEST_F(SchedulerDeathTest, MisuseEndsTheProcessWithItsError) {
  // In this style the child process starts the test program afresh and runs only this test up to
  // the statement, so each statement below makes an application of its own.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto fatal = ::testing::ExitedWithCode(platform::kFatalExitStatus);
  EXPECT_EXIT(
      {
        make_app();
        struct Bare : CActive {
          // Unlike Waiter, this type has no destructor that cancels, so deleting it while active
          // reaches the check of the base class.
          void run() override {}
          void do_cancel() override {}
        };
        auto* b = new Bare;
        app->scheduler().set_active(*b);
        delete b;
      },
      fatal, "Active object is already active");
  EXPECT_EXIT(
      {
        make_app();
        Waiter w;
        app->scheduler().set_active(w);
        app->scheduler().set_active(w);
      },
      fatal, "Object is already active");
  EXPECT_EXIT(
      {
        make_app();
        Waiter w;
        app->scheduler().notify(w);
      },
      fatal, "Active object is not active");
  // After the first notify() the object is still active, so the second is not the case above,
  // where it never was. The first completion uses up the active mark and the other finds none.
  EXPECT_EXIT(
      {
        make_app();
        Waiter w;
        app->scheduler().set_active(w);
        app->scheduler().notify(w);
        app->scheduler().notify(w);
        pump();
      },
      fatal, "Active object is not marked active");
}

}  // namespace
