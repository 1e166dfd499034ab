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
#include "metronome/engine/beat_engine.h"
#include "metronome/engine/click.h"
#include "metronome/engine/patterns.h"
#include "platform/audio/waveout.h"
#include "platform/core/clock.h"
#include "platform/core/queue.h"
#include "platform/core/thread.h"

namespace {

// Passes blocks through and, on the pulling thread (the player's), reads that thread's own CPU
// time with getrusage(RUSAGE_THREAD) at every pull.
class ThreadSpy : public audio::Processor<audio::PCMData, audio::PCMData> {
 public:
  audio::PCMData process(const audio::PCMData& b) override {
    const std::int64_t cpu = platform::thread_cpu_time_us(platform::current_thread_id());
    const std::int64_t now = platform::now_us();
    if (first_cpu < 0) {
      first_cpu = cpu;
      first_us = now;
    }
    last_cpu = cpu;
    last_us = now;
    return b;
  }
  // Written on the player thread under the chain's locks, read after it has stopped.
  std::int64_t first_cpu = -1, first_us = 0, last_cpu = 0, last_us = 0;
};

}  // namespace

int main(int argc, char** argv) {
  double seconds = 60;
  bool real_time = false;
  const char* const usage = "usage: player_cpu [--seconds S] [--real-time]\n";
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(usage, stdout);
      return 0;
    } else if (std::strcmp(argv[i], "--real-time") == 0) {
      real_time = true;
    } else if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
      seconds = std::atof(argv[++i]);
    } else {
      std::fprintf(stderr, "player_cpu: unknown argument \"%s\"; %s", argv[i], usage);
      return 2;
    }
  }
  if (!(seconds > 0)) {
    std::fprintf(stderr, "player_cpu: --seconds must be above 0\n");
    return 2;
  }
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
  for (;;) {
    if (!real_time) {
      platform::wait_until_quiescent(10000);
      const std::int64_t due = platform::vclock::next_due_us();
      if (due < 0) break;
      platform::vclock::advance_to(due);
    } else {
      struct timespec ts {
        0, 10'000'000
      };
      nanosleep(&ts, nullptr);
    }
    if (platform::now_us() >= end_us) break;
  }
  spy.attach(nullptr);  // waits for a pull in progress; no more pulls reach the spy
  meter.attach(nullptr);
  engine.attach(nullptr);
  const double cpu = static_cast<double>(spy.last_cpu - spy.first_cpu);
  const double audio_s = static_cast<double>(spy.last_us - spy.first_us) / 1e6;
  if (!(audio_s > 0)) {
    std::fprintf(stderr, "player_cpu: the player did not play\n");
    return 1;
  }
  const double per_minute_ms = cpu / 1000.0 * 60.0 / audio_s;
  std::printf(
      "player thread: %.1f ms CPU for %.1f s of audio (%s clock) = %.2f ms per minute "
      "= %.4f %% of one core\n",
      cpu / 1000.0, audio_s, real_time ? "real" : "virtual", per_minute_ms, per_minute_ms / 600.0);
  return 0;
}
