// player_cpu [--seconds S] [--real-time]: the PCM player thread's CPU time for S seconds of
// audio (default 60) of "4/4" at 120 BPM through engine, level meter and player on the silent
// wave-out device, as time per minute of audio and as a fraction of one core.
//
// By default the clock is virtual: the device's buffers finish as fast as the player refills
// them, so the figure is the player thread's own work per minute of audio without waiting a
// minute. With --real-time the run takes S seconds and includes the thread's real wake-ups.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "audio/file_reader_wav.h"
#include "audio/level_meter.h"
#include "audio/player_pcm.h"
#include "metronome/beat_engine.h"
#include "metronome/click.h"
#include "metronome/patterns.h"
#include "platform/clock.h"
#include "platform/queue.h"
#include "platform/thread.h"
#include "platform/waveout.h"

namespace {

// Passes blocks through and notes the thread that pulls: the player's.
class ThreadSpy : public audio::Processor<audio::PCMData, audio::PCMData> {
 public:
  audio::PCMData process(const audio::PCMData& b) override {
    puller = platform::current_thread_id();
    return b;
  }
  std::atomic<platform::ThreadId> puller{0};
};

}  // namespace

int main(int argc, char** argv) {
  double seconds = 60;
  bool real_time = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--real-time") == 0) {
      real_time = true;
    } else if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
      seconds = std::atof(argv[++i]);
    } else {
      std::fprintf(stderr, "usage: player_cpu [--seconds S] [--real-time]\n");
      return 2;
    }
  }
  if (!(seconds > 0)) return 2;
  if (!real_time) platform::vclock::enable(0);
  platform::set_waveout_backend("null");

  BeatEngine engine;
  audio::FileReaderWAVPCM ding(u"%app_path%/ding.wav"), chpok(u"%app_path%/chpok.wav");
  engine.set_clicks(fill_click(&ding), fill_click(&chpok));
  engine.with_lock([](BeatEngine::Words w) {
    w.tempo = 120;
    w.pattern = metronome::pattern_index(u"4/4");
  });
  audio::LevelMeter meter;
  ThreadSpy spy;
  audio::PlayerPCM player;
  engine.attach(&meter);
  meter.attach(&spy);
  spy.attach(&player);
  player.play();

  const auto end_us = static_cast<std::int64_t>(seconds * 1e6);
  std::int64_t start_cpu = -1, start_us = 0;
  for (;;) {
    if (!real_time) {
      platform::wait_until_quiescent(10000);
      const std::int64_t due = platform::vclock::next_due_us();
      if (due < 0) break;
      platform::vclock::advance_to(due);
    } else {
      platform::wait_until_quiescent(1000);
    }
    if (start_cpu < 0 && spy.puller != 0) {
      start_cpu = platform::thread_cpu_time_us(spy.puller);
      start_us = platform::now_us();
    }
    if (start_cpu >= 0 && platform::now_us() - start_us >= end_us) break;
    if (real_time) {
      struct timespec ts {
        0, 10'000'000
      };
      nanosleep(&ts, nullptr);
    }
  }
  const std::int64_t cpu = platform::thread_cpu_time_us(spy.puller) - start_cpu;
  const double audio_s = static_cast<double>(platform::now_us() - start_us) / 1e6;
  spy.attach(nullptr);
  meter.attach(nullptr);
  engine.attach(nullptr);

  const double per_minute_ms = cpu / 1000.0 * 60.0 / audio_s;
  std::printf(
      "player thread: %.1f ms CPU for %.1f s of audio (%s clock) = %.2f ms per minute "
      "= %.4f %% of one core\n",
      cpu / 1000.0, audio_s, real_time ? "real" : "virtual", per_minute_ms, per_minute_ms / 600.0);
  return 0;
}
