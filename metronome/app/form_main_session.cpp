// The main form's practice programs and network tempo session: the pull that runs them, their
// settings, the practice time.
#include "metronome/app/form_main.h"

#include <ctime>
#include <limits>

#include "foundation/os/application.h"
#include "platform/core/clock.h"

using namespace zazaviz;

// The session is aligned under a first lock that ends before the frames are made under a second,
// so align has changed the words before the engine reads them.
audio::PCMData FormMainMetronome::get_data(int frames) {
  // The acquire pairs with the release store in join_link: a pull that sees the pointer also sees
  // the finished object.
  if (metronome::LinkSync* link = link_pull.load(std::memory_order_acquire);
      link && link->joined()) {
    // The player's lock is this thread's already; the engine's comes after it.
    const std::int64_t buffered = player.buffered_frames();
    with_lock([&](Words words) {
      link->align(words, buffered, beat_click_length());
      return 0;
    });
  }
  return with_lock([&](Words words) {
    if (!practice.running()) return BeatEngine::get_data(frames);
    // The tempo is kept from before the pull because practice.get_data can change it through
    // words; only a real change notifies.
    const std::int32_t before = words.tempo;
    audio::PCMData out = practice.get_data(
        *this, words, [this](int n) { return BeatEngine::get_data(n); }, frames);
    if (words.tempo != before && practice_tempo) practice_tempo->notify();
    return out;
  });
}

void FormMainMetronome::set_practice(const metronome::PracticeSettings& s) {
  practice_choice = metronome::limit_practice(s);
  with_lock([this](Words) {
    practice.stop(*this);
    return 0;
  });
  if (play_check.checked && practice_choice.restarts()) start_playing();
}

std::int64_t FormMainMetronome::practice_ms_sitting() {
  std::int64_t ms = played_ms;
  // The 32-bit difference stays right when the tick count wraps: from 4294967290 to 4 is 10 ms. A
  // negative playing_since adds nothing.
  if (playing_since >= 0) ms += static_cast<std::uint32_t>(platform::tick_count() - playing_since);
  return ms;
}

namespace {
std::uint32_t today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // Packs the local date into one number, 7 March 2024 as 20240307, so days compare as integers.
  return static_cast<std::uint32_t>((local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 +
                                    local.tm_mday);
}
}  // namespace

std::int64_t FormMainMetronome::practice_ms_today() {
  // Seconds stored for another day count as zero. The saved total already includes this sitting,
  // so practice_day must keep the earlier value or the sitting counts twice.
  const std::int64_t before = practice_day.day == today() ? practice_day.seconds * 1000LL : 0;
  return before + practice_ms_sitting();
}

void FormMainMetronome::save_practice_time() {
  metronome::settings::PracticeDay d;
  d.day = today();
  d.seconds = static_cast<std::uint32_t>(std::min<std::int64_t>(
      practice_ms_today() / 1000, std::numeric_limits<std::uint32_t>::max()));
  metronome::settings::save_practice_day(d);
}

void FormMainMetronome::join_link(bool on) {
  if (on && !link_sync) {
    link_sync = std::make_unique<metronome::LinkSync>(
        static_cast<metronome::LinkSync::Owner&>(*this), os::current_application()->scheduler(),
        current_tempo());
    link_pull.store(link_sync.get(), std::memory_order_release);
  }
  // The object is made on the first join and kept when leaving. Leaving before that does nothing.
  if (link_sync) link_sync->join(on, play_check.checked);
  show_skin_name();
}

bool FormMainMetronome::link_joined() const {
  return link_sync && link_sync->joined();
}

void FormMainMetronome::link_tempo(std::int32_t tempo) {
  if (tempo == current_tempo()) return;
  // The flag is up just while set_tempo runs, so code called from there can tell the session's
  // tempo from the user's.
  applying_link = true;
  set_tempo(tempo);
  applying_link = false;
}

void FormMainMetronome::link_playing(bool on) {
  if (on == play_check.checked) return;
  applying_link = true;
  if (on) {
    start_playing();
  } else {
    stop_playing();
  }
  play_check.set_checked(on);
  applying_link = false;
}

void FormMainMetronome::link_peers(std::size_t) {
  show_skin_name();
}
