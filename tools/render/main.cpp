// metronome-render: writes the beat engine's stream to a WAV file, pulled through the same chain
// the player uses (engine -> level meter -> a consumer pulling --block frames at a time), so the
// file holds exactly what the player would get.
#include <CLI/CLI.hpp>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "audio/file_reader_wav.h"
#include "audio/level_meter.h"
#include "audio/pcm_data.h"
#include "audio/pipeline.h"
#include "audio/player_pcm.h"
#include "metronome/engine/beat_engine.h"
#include "metronome/engine/click.h"
#include "metronome/engine/patterns.h"
#include "metronome/engine/practice.h"
#include "metronome/engine/sound_sets.h"
#include "metronome/engine/tempo_table.h"
#include "platform/audio/wav_writer.h"
#include "platform/audio/waveout.h"
#include "platform/core/text.h"
#include "tools/gen_clicks/clicks.h"

namespace {

// Renders a metronome track from command-line settings, either into a WAV file or through the
// player in real time. run parses and checks the options, loads the clicks, sets up the engine and
// then joins it to a level meter and an end that pulls: FileSink for a file, or FrameLimit and the
// player for sound. Audio moves when that end asks for it, so the pulling side sets the block size
// and the length. Bad arguments travel as UsageError up to main, which turns them into exit status
// 2, while output failures are reported on the spot and returned as 1. describe works the click
// positions out again from the settings and does not read the audio.
constexpr const char* kProgram = "metronome-render";
constexpr int kExitOutput = 1;
constexpr int kExitUsage = 2;
// A 16-bit mono frame takes two bytes, so the limit in frames is half the limit in data bytes.
constexpr std::int64_t kMaxFrames = platform::kWavMaxDataBytes / 2;
constexpr int kMaxBlock = 1 << 20;
constexpr int kDescribedClicks = 16;

// Thrown for a bad argument from any depth of the parsing; main adds the program name and a
// pointer to --help.
struct UsageError {
  std::string text;
};

// Each 16-bit unit is cut to one char, which keeps ASCII intact and garbles anything else. Set
// names and reasons, which may hold other characters, go through utf16_to_utf8 instead.
std::string narrow(std::u16string_view s) {
  return std::string(s.begin(), s.end());
}  // ASCII

std::string pattern_list() {
  std::string list;
  for (std::int32_t i = 0; i < metronome::pattern_count; ++i)
    list += (i ? ", " : "") + std::to_string(i) + " " + narrow(metronome::pattern_names[i]);
  return list;
}

// Accepts an optional sign and 1 to 18 digits. An empty string or a lone sign fails, and the digit
// limit means that std::stoll can't overflow 64 bits on a string that passed, so callers convert
// without catching anything.
bool is_integer(const std::string& s) {
  std::size_t i = (!s.empty() && (s[0] == '-' || s[0] == '+')) ? 1 : 0;
  if (i == s.size() || s.size() - i > 18) return false;
  for (; i < s.size(); ++i)
    if (s[i] < '0' || s[i] > '9') return false;
  return true;
}

// A pattern given by index (wrapped into 0..7 as set_pattern does, with a warning) or by name.
std::int32_t parse_pattern(const std::string& text, std::vector<std::string>& warnings) {
  if (is_integer(text)) {
    const long long index = std::stoll(text);
    // With the eight patterns 0..7, index 9 becomes 1. The comparison with the index as typed
    // tells whether a warning is due.
    const std::int32_t wrapped = metronome::wrap_pattern(index);
    if (wrapped != index)
      warnings.push_back("--pattern: index " + std::to_string(index) + " is outside 0.." +
                         std::to_string(metronome::pattern_count - 1) + "; it wraps to " +
                         std::to_string(wrapped) + " (" +
                         narrow(metronome::pattern_names[wrapped]) + ")");
    return wrapped;
  }
  // A name made of digits and dashes, such as -1-, gets here because its last character is not a
  // digit and is_integer turned it down.
  const std::int32_t index = metronome::pattern_index(std::u16string(text.begin(), text.end()));
  if (index < 0)
    throw UsageError{"--pattern: unknown pattern '" + text +
                     "' (use an index or a name: " + pattern_list() + ")"};
  return index;
}

// "A:B:..." as whole numbers, exactly `count` of them.
std::vector<std::int32_t> parse_numbers(const std::string& option, const std::string& text,
                                        std::size_t count, const char* form) {
  std::vector<std::int32_t> out;
  std::size_t at = 0;
  for (;;) {
    // When no colon is left, end is npos and the rest of the text is the last part. A trailing
    // colon sets at to the text's length, for which substr gives an empty part, and that is
    // refused below.
    const std::size_t end = text.find(':', at);
    const std::string part =
        text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    // is_integer comes first, so the later tests see a part that is not empty and that stoll can
    // convert. Signs are refused, and the cap of 100000 keeps the cast to 32 bits exact.
    if (!is_integer(part) || part[0] == '-' || part[0] == '+' || std::stoll(part) > 100000)
      throw UsageError{option + ": expected " + form + ", not '" + text + "'"};
    out.push_back(static_cast<std::int32_t>(std::stoll(part)));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  // The count is checked after the parts, so 60:120:5 reads as three good numbers and is then
  // refused where four are wanted.
  if (out.size() != count) throw UsageError{option + ": expected " + form + ", not '" + text + "'"};
  return out;
}

// Returns v if it is one of the choices. The list for the message grows during the search, so it
// is complete by the time the loop has run out without a match. N is deduced from the array passed
// in.
template <std::size_t N>
std::int32_t one_of(const std::string& option, std::int32_t v, const std::int32_t (&choices)[N]) {
  std::string list;
  for (std::int32_t c : choices) {
    if (c == v) return v;
    list += (list.empty() ? "" : ", ") + std::to_string(c);
  }
  throw UsageError{option + ": " + std::to_string(v) + " is not one of " + list};
}

// The practice options, checked as the program's practice dialog offers them.
metronome::PracticeSettings parse_practice(const std::optional<std::string>& trainer,
                                           const std::optional<std::string>& gap,
                                           std::optional<int> count_in) {
  metronome::PracticeSettings s;
  if (trainer) {
    const auto v = parse_numbers("--trainer", *trainer, 4, "START:TARGET:STEP:EVERY");
    // Clamping changes a tempo exactly when it is out of range: 250 comes back as 240 and is
    // refused. --tempo differs here, as it takes the clamped value and warns.
    for (int i : {0, 1})
      if (metronome::clamp_tempo(v[static_cast<std::size_t>(i)]) != v[static_cast<std::size_t>(i)])
        throw UsageError{"--trainer: tempos must be within 30..240"};
    s.trainer = true;
    s.trainer_start = v[0];
    s.trainer_target = v[1];
    s.trainer_step = one_of("--trainer: STEP", v[2], metronome::trainer_steps);
    s.trainer_every = one_of("--trainer: EVERY", v[3], metronome::practice_measures);
  }
  if (gap) {
    const auto v = parse_numbers("--gap", *gap, 2, "PLAY:SILENT");
    s.gap = true;
    s.gap_play = one_of("--gap: PLAY", v[0], metronome::practice_measures);
    s.gap_silent = one_of("--gap: SILENT", v[1], metronome::practice_measures);
  }
  // Being optional, an explicit 0 is told apart from an option not given, which leaves the default
  // of PracticeSettings in place.
  if (count_in) {
    if (*count_in < 0 || *count_in > metronome::max_count_in)
      throw UsageError{"--count-in: must be 0, 1 or 2 measures"};
    s.count_in = *count_in;
  }
  return s;
}

// Warns but converts nothing. The left and right samples of a 16-bit stereo file, for example,
// would be taken as successive mono frames, so the click would sound at half speed.
void warn_format(audio::FileReaderWAVPCM& reader, const std::string& what,
                 std::vector<std::string>& warnings) {
  if (reader.channels() != 1 || reader.bits_per_sample() != 16 ||
      reader.samples_per_second() != BeatEngine::sample_rate)
    warnings.push_back(what + " is " + std::to_string(reader.channels()) + " channel(s), " +
                       std::to_string(reader.bits_per_sample()) + " bit, " +
                       std::to_string(reader.samples_per_second()) +
                       " Hz; the engine takes its bytes as 16-bit mono 44100 Hz");
}

// synthesised_click reads click_frames samples without checking the vector's size, so a generator
// that made fewer would be read past its end. The rates must agree too, or the click would change
// pitch.
static_assert(clicks::kFrames == BeatEngine::click_frames &&
              clicks::kRate == BeatEngine::sample_rate);

// The click sound that gen_clicks writes to a file, synthesised here in memory.
audio::PCMData synthesised_click(const std::vector<std::int16_t>& samples) {
  audio::PCMData click(liba::SharedBuffer(BeatEngine::click_bytes), 1, 16, BeatEngine::sample_rate);
  std::uint8_t* out = click.data.writable();
  for (std::int32_t i = 0; i < BeatEngine::click_frames; ++i) {
    // Going through unsigned makes the split into bytes plain for negative samples. The low byte
    // goes first, as in a WAV file: -2 is 0xFFFE and is stored as FE, FF.
    const auto v = static_cast<std::uint16_t>(samples[static_cast<std::size_t>(i)]);
    out[2 * i] = static_cast<std::uint8_t>(v);
    out[2 * i + 1] = static_cast<std::uint8_t>(v >> 8);
  }
  return click;
}

// A click as the main form loads it, read with the WAV reader: from the file given, else from
// the built click sound next to the program, else (with a warning) the same sound synthesised.
audio::PCMData load_click(const std::optional<std::string>& path, const char* option,
                          const char16_t* asset, std::vector<std::int16_t> (*synthesised)(),
                          std::string& described, std::vector<std::string>& warnings) {
  if (path) {
    audio::FileReaderWAVPCM reader(platform::utf8_to_utf16(*path));
    // A file the user named must open, or the run ends as a usage error. A missing built-in click,
    // below, costs just a warning, because the same sound can be made in memory.
    if (!reader.is_open())
      throw UsageError{std::string(option) + ": " + *path + " is not a readable PCM WAV file"};
    warn_format(reader, *path, warnings);
    described = "from " + *path;
    return fill_click(&reader);
  }
  const std::string name = narrow(asset);
  audio::FileReaderWAVPCM reader(std::u16string(u"%app_path%/") + asset);
  if (!reader.is_open()) {
    warnings.push_back(name + " is missing next to the program; using a synthesised click");
    described = "synthesised";
    // The generator is passed in as a function pointer, so the sound is made when it is needed and
    // not on each call.
    return synthesised_click(synthesised());
  }
  warn_format(reader, name, warnings);
  described = name;
  return fill_click(&reader);
}

// Ends the stream after `frames` frames, so the player plays exactly that much, drains and
// closes its device.
class FrameLimit : public audio::Processor<audio::PCMData, audio::PCMData> {
 public:
  explicit FrameLimit(std::int64_t frames) : left(frames) {}
  audio::PCMData get_data(int frames) override {
    liba::ScopedLock lock(mutex);
    // The last request is cut to what is left: with 1000 frames to go, a request for 4096 pulls
    // 1000.
    const std::int64_t n = std::min<std::int64_t>(frames, left.load());
    // An empty block is the sign that the stream has ended.
    if (n <= 0) return audio::PCMData();
    audio::PCMData out = pull(static_cast<int>(n));
    // Counts the frames that came, not those asked for, so a short block from upstream does not
    // shorten the track.
    left -= out.frames();
    return out;
  }
  audio::PCMData process(const audio::PCMData& block) override { return block; }
  // Takes no lock: left is atomic, so play_track can poll it while the player is pulling.
  bool exhausted() const { return left.load() <= 0; }

 private:
  std::atomic<std::int64_t> left;
};

// The player's stand-in: pulls `block` frames at a time, holding its lock as the player does,
// and writes each block to the file.
class FileSink : public audio::Consumer<audio::PCMData> {
 public:
  explicit FileSink(platform::WavWriter& out) : file(out) {}
  // Returns false for a short block as well as for a failed write; run tells the two apart by
  // whether the writer holds an error text.
  bool render(std::int64_t frames, int block) {
    liba::ScopedLock lock(mutex);
    while (frames > 0) {
      // The smaller value is chosen in 64 bits before narrowing, so a long track can't overflow
      // int. 10000 frames in blocks of 4096 are pulled as 4096, 4096 and 1808.
      const int n = static_cast<int>(frames < block ? frames : block);
      const audio::PCMData data = pull(n);
      if (data.frames() != n) return false;
      if (!file.write(data.data.data(), data.data.length())) return false;
      frames -= n;
    }
    return true;
  }

 private:
  // Not owned: the writer must be open before render and outlive the sink, and closing it is left
  // to run.
  platform::WavWriter& file;
};

// The checked settings of one track. run takes the length and block size from here, and describe
// prints the rest; clicks is a text saying where the sounds came from, not audio.
struct Track {
  std::int32_t tempo, pattern;
  std::int64_t frames;
  int block;
  std::string output, clicks;
  std::int32_t subdivision = 1;
};

// The names of the sets the menu offers, for the usage error of an unknown one.
std::string offered_sets(const std::vector<metronome::SoundSet>& sets) {
  std::string list;
  for (const metronome::SoundSet& set : sets)
    if (set.usable()) list += (list.empty() ? "" : ", ") + platform::utf16_to_utf8(set.name);
  return list;
}

// The set named as the menu shows it; an unknown one, or one not offered (with its reason), is
// a usage error.
const metronome::SoundSet& parse_sound(const std::string& name,
                                       const std::vector<metronome::SoundSet>& sets) {
  const std::u16string wide = platform::utf8_to_utf16(name);
  for (const metronome::SoundSet& set : sets) {
    // The match is exact, including case.
    if (set.name != wide) continue;
    if (!set.usable())
      throw UsageError{"--sound: " + name +
                       " is not offered: " + platform::utf16_to_utf8(set.detail)};
    // The reference points into sets, so the caller must keep that vector alive and unchanged
    // while using it.
    return set;
  }
  throw UsageError{"--sound: no sound set '" + name + "' (sets: " + offered_sets(sets) + ")"};
}

void describe(const Track& t) {
  // Whole frames, with the fraction dropped: a minute at 44100 Hz is 2646000 frames, so 120 BPM
  // gives 22050 and 130 BPM gives 20353. The start times below are multiples of this rounded
  // period.
  const std::int32_t period = BeatEngine::frames_per_minute / t.tempo;
  const std::int32_t beats = metronome::pattern_beats[t.pattern];
  const double rate = BeatEngine::sample_rate;
  std::string accents;
  for (std::int32_t b = 0; b < beats; ++b)
    if (metronome::is_accented(t.pattern, b))
      accents += (accents.empty() ? "" : " and ") + std::to_string(b + 1);
  std::printf("%s: %lld frames (%.3f s) of 16-bit mono 44100 Hz, pulled in blocks of %d frames\n",
              t.output.c_str(), static_cast<long long>(t.frames), t.frames / rate, t.block);
  // A list of accents without a space names a single beat and gets the singular; "1 and 4" gets
  // the plural.
  std::printf("tempo %d BPM (%s), pattern %s: %d beat%s per measure, accent on beat%s %s\n",
              t.tempo, narrow(metronome::tempo_names[metronome::tempo_name_index(t.tempo)]).c_str(),
              narrow(metronome::pattern_names[t.pattern]).c_str(), beats, beats == 1 ? "" : "s",
              accents.find(' ') == std::string::npos ? "" : "s", accents.c_str());
  // The silence can't come out negative: the shortest period, at 240 BPM, is 11025 frames, against
  // 4410 for a click.
  if (t.subdivision == 1)
    std::printf("period %d frames (%.3f s): %d click frames, then %d frames of silence\n", period,
                period / rate, BeatEngine::click_frames, period - BeatEngine::click_frames);
  else
    std::printf("period %d frames (%.3f s)\n", period, period / rate);
  if (t.subdivision > 1) {
    std::string at;
    std::int32_t shortest = period;
    // k runs up to the subdivision itself, whose onset is the next beat. That one is left out of
    // the printed list, but the gap before it counts for the shortest.
    for (std::int32_t k = 1; k <= t.subdivision; ++k) {
      const std::int32_t onset = BeatEngine::subdivision_onset(period, k, t.subdivision);
      if (k < t.subdivision) at += (k > 1 ? ", " : "") + std::to_string(onset);
      shortest =
          std::min(shortest, onset - BeatEngine::subdivision_onset(period, k - 1, t.subdivision));
    }
    std::printf("subdivision: %d clicks per beat, the others at frames %s of each beat\n",
                t.subdivision, at.c_str());
    // At 240 BPM with 4 clicks per beat the onsets are about 2756 frames apart, less than the 4410
    // of a full click, so this note is printed. At 120 BPM with 3 clicks they are 7350 apart and
    // it is not.
    if (shortest < BeatEngine::click_frames)
      std::printf(
          "  clicks shortened to end at the next onset (%d frames at the least), their "
          "last %d frames faded out\n",
          shortest, BeatEngine::shortened_fade_frames);
  }
  std::printf("clicks: %s\n", t.clicks.c_str());
  // Beats start at 0, period, 2 * period and so on, and one counts if it starts before the track
  // ends. With a period of 22050, a track of 22050 frames has 1 and one of 22051 has 2. Zero
  // frames need their own case, since the formula would give 1.
  const std::int64_t count = t.frames == 0 ? 0 : (t.frames - 1) / period + 1;
  std::int64_t accented = 0;
  // Walks through the first measure alone and counts how often each accented beat comes back. With
  // 10 beats in the track and 4 to a measure, beat 0 falls at 0, 4 and 8: (10 - 1 - 0) / 4 + 1 =
  // 3.
  for (std::int64_t k = 0; k < count && k < beats; ++k)
    if (metronome::is_accented(t.pattern, static_cast<std::int32_t>(k))) {
      accented += (count - 1 - k) / beats + 1;
    }
  // The totals and the table that follow cover the beats; the clicks between them are described by
  // the subdivision line above.
  if (t.subdivision > 1) std::printf("beats:\n");
  std::printf("%lld click%s start in the track (%lld accent, %lld normal)%s\n",
              static_cast<long long>(count), count == 1 ? "" : "s",
              static_cast<long long>(accented), static_cast<long long>(count - accented),
              count ? ":" : "");
  if (count) std::printf("  click  start frame  time (s)  beat  sound\n");
  for (std::int64_t k = 0; k < count && k < kDescribedClicks; ++k) {
    const auto beat = static_cast<std::int32_t>(k % beats);
    const std::int64_t start = k * period;
    std::printf("  %5lld  %11lld  %8.3f  %2d/%-2d %s\n", static_cast<long long>(k + 1),
                static_cast<long long>(start), start / rate, beat + 1, beats,
                metronome::is_accented(t.pattern, beat) ? "accent" : "normal");
  }
  if (count > kDescribedClicks)
    std::printf("  ... and %lld more, one every %d frames\n",
                static_cast<long long>(count - kDescribedClicks), period);
}

// Plays `frames` frames of the engine's stream through the real chain (engine, level meter,
// the player) on the chosen wave-out backend, in real time. 0 when all was played; 1 when no
// device opened.
int play_track(BeatEngine& engine, std::int64_t frames) {
  // The meter and the limit are declared outside the inner block so that they outlive the player,
  // which pulls through them.
  audio::LevelMeter meter;
  FrameLimit limit(frames);
  int status = 0;
  {
    audio::PlayerPCM player;
    // Attached from the source to the player, but driven the other way: the player asks the limit,
    // which asks the meter, which asks the engine.
    engine.attach(&meter);
    meter.attach(&limit);
    limit.attach(&player);
    player.play();
    using clock = std::chrono::steady_clock;
    const auto started = clock::now();
    // The track's own length plus ten seconds, a last resort if the player never comes to rest:
    // 441000 frames give up after 20 s. The longest track allowed, a little over two thousand
    // million frames, still fits 64 bits when multiplied by a million.
    const auto give_up =
        started + std::chrono::microseconds(frames * 1'000'000 / 44100) + std::chrono::seconds(10);
    // The last time the player was seen busy. It starts at the beginning, so the device has two
    // seconds to open before the player counts as idle.
    auto idle_since = started;
    for (;;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      const auto now = clock::now();
      const int state = player.state();
      if (state != 0) idle_since = now;
      // Played out: the stream ended and the player has closed its device.
      if (limit.exhausted() && state == 0) break;
      // Idle with audio left to play: the device did not open.
      if ((frames > 0 && now - idle_since > std::chrono::seconds(2)) || now > give_up) {
        std::cerr << kProgram << ": --audio=" << platform::waveout_backend()
                  << ": no audio device opened\n";
        status = kExitOutput;
        break;
      }
    }
    // Detached while the player still exists; it is destroyed at the end of this block, before the
    // rest of the chain is taken apart.
    limit.attach(nullptr);
  }
  meter.attach(nullptr);
  engine.attach(nullptr);
  return status;
}

int run(int argc, char** argv) {
  CLI::App app{
      "Writes the metronome's click stream to a 16-bit mono 44100 Hz PCM WAV file, pulled through\n"
      "the real audio chain (beat engine, level meter, a consumer pulling --block frames at a\n"
      "time), so the file holds exactly what the player gets.",
      kProgram};
  long long tempo = 0;
  std::string pattern_text;
  // Optional, so that a length of 0, which is allowed, can be told from a length not given.
  std::optional<double> seconds;
  std::optional<long long> frames;
  std::optional<std::string> accent_path, normal_path, sound_name;
  std::int32_t subdivide = 1;
  int block = 4096;
  std::string output;
  bool want_description = false;
  bool play = false;
  std::string audio_spec = "auto";
  std::optional<std::string> trainer, gap;
  std::optional<int> count_in;

  // Required options are checked after parsing, so that a stray argument is reported as such.
  auto* tempo_opt =
      app.add_option("--tempo", tempo,
                     "Required. Beats per minute; outside 30..240 it is clamped, with a warning,\n"
                     "as the metronome's own tempo setting is")
          ->type_name("BPM");
  auto* pattern_opt =
      app.add_option("--pattern", pattern_text,
                     "Required. Measure pattern: an index 0..7 (others wrap around, with a\n"
                     "warning) or a name: " +
                         pattern_list() + ".\nWrite a name starting with '-' as --pattern=-1-")
          ->type_name("INDEX|NAME");
  auto* seconds_opt =
      app.add_option("--seconds", seconds, "Length of the track in seconds")->type_name("S");
  auto* frames_opt =
      app.add_option("--frames", frames, "Length of the track in frames")->type_name("N");
  // Giving both is refused by the parser; giving neither is caught after parsing.
  seconds_opt->excludes(frames_opt);
  app.add_option("--accent", accent_path,
                 "Accent click: the first beat of a measure and the other accented beats")
      ->type_name("FILE.wav");
  auto* normal_opt =
      app.add_option("--normal", normal_path, "Click for the other beats")->type_name("FILE.wav");
  // get_option looks up an option that has been added already, so --accent must be registered
  // before this.
  app.add_option("--sound", sound_name,
                 "A sound set by its name as the menu shows it (Classic: ding.wav and\n"
                 "chpok.wav, the default; the sets in sounds/ next to the program; the user's)")
      ->type_name("NAME")
      ->excludes(normal_opt)
      ->excludes(app.get_option("--accent"));
  app.add_option("--subdivide", subdivide,
                 "Clicks per beat, 1 to 4: the others at period * k / N frames, with the set's\n"
                 "softer third sound")
      ->type_name("N")
      ->capture_default_str();
  app.add_option("--block", block, "Frames per pull (the player pulls 4096)")
      ->type_name("FRAMES")
      ->capture_default_str();
  app.add_option("--trainer", trainer,
                 "Speed trainer: from START to TARGET BPM, STEP BPM (1, 2, 5 or 10) every\n"
                 "EVERY measures (1, 2, 4 or 8), then holding TARGET; down when TARGET < START")
      ->type_name("START:TARGET:STEP:EVERY");
  app.add_option("--gap", gap,
                 "Gap training: PLAY measures sounding, SILENT measures silent (1, 2, 4 or 8 each)")
      ->type_name("PLAY:SILENT");
  app.add_option("--count-in", count_in,
                 "Count-in measures (0, 1 or 2) before the program, softer and without accent")
      ->type_name("N");
  auto* output_opt = app.add_option("-o,--output", output, "Required. The WAV file to write")
                         ->type_name("OUT.wav");
  app.add_flag("--describe", want_description,
               "After writing, describe the track: tempo, pattern, period, and where\n"
               "each click starts and which click it is (the first 16)");
  app.add_flag("--play", play,
               "Play the track through the PCM player and the wave-out device instead of\n"
               "writing a file (takes as long as the track)");
  auto* audio_opt = app.add_option("--audio", audio_spec,
                                   "Wave-out backend for --play: auto (SDL, else silent with a\n"
                                   "warning), sdl, null (silent) or wav:PATH (capture to a file)")
                        ->type_name("auto|sdl|null|wav:PATH")
                        ->capture_default_str();
  app.footer(
      "Exactly one of --seconds or --frames is required; the length is at most what a WAV file\n"
      "holds (about 13.5 hours).\n"
      "Click files: PCM WAV files; a click keeps the first 0.1 s (8820 bytes) of its samples,\n"
      "padded with silence if shorter, taken as 16-bit mono 44100 Hz (a warning says when a\n"
      "file is not). Without --accent and --normal the program's own click sounds are used,\n"
      "ding.wav and chpok.wav next to it; if they are missing, the same sounds synthesised.\n"
      "--sound takes a set instead (not with --accent or --normal); a set that is not offered\n"
      "is refused with its reason.\n"
      "The track starts at the onset of the first beat of a measure.\n"
      "--trainer, --gap and --count-in give the track the practice program the metronome plays\n"
      "with the same settings (docs/metronome-render.md); --describe lists the plain pattern.\n"
      "--play plays the track in real time and ends when it has been heard; -o is not used then.\n"
      "Exit status: 0 written (or played), 1 the output could not be written (or no audio\n"
      "device opened), 2 bad arguments.");

  try {
    // CallForHelp is itself a kind of ParseError, so it has to be caught first, or --help would
    // end as a usage error.
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::cout << app.help() << "\n";
    return 0;
  } catch (const CLI::ParseError& e) {
    throw UsageError{e.what()};
  }

  for (const CLI::Option* required : {tempo_opt, pattern_opt})
    if (required->count() == 0) throw UsageError{required->get_name() + ": is required"};
  if (play && output_opt->count() > 0) throw UsageError{"--output: not used with --play"};
  if (!play && output_opt->count() == 0) throw UsageError{"--output: is required"};
  if (!play && audio_opt->count() > 0) throw UsageError{"--audio: only used with --play"};
  if (const std::string err = platform::set_waveout_backend(audio_spec); !err.empty())
    throw UsageError{"--audio: " + err};

  // Warnings are printed only once every argument has been found good.
  std::vector<std::string> warnings;
  Track track{};
  track.tempo = metronome::clamp_tempo(tempo);
  if (track.tempo != tempo)
    warnings.push_back("--tempo: " + std::to_string(tempo) + " is outside " +
                       std::to_string(metronome::min_tempo) + ".." +
                       std::to_string(metronome::max_tempo) + "; using " +
                       std::to_string(track.tempo));
  track.pattern = parse_pattern(pattern_text, warnings);

  if (!seconds && !frames) throw UsageError{"--seconds or --frames: one of them is required"};
  if (seconds) {
    // The finite test is needed for NaN, which compares false with both limits and would slip
    // through. The upper limit is checked before rounding, so the result fits the frame count.
    if (!std::isfinite(*seconds) || *seconds < 0 ||
        *seconds * BeatEngine::sample_rate > static_cast<double>(kMaxFrames))
      throw UsageError{"--seconds: must be between 0 and " +
                       std::to_string(kMaxFrames / BeatEngine::sample_rate)};
    // Rounds to the nearest frame: 0.0001 s is 4.41 frames and becomes 4.
    track.frames = std::llround(*seconds * BeatEngine::sample_rate);
  } else {
    if (*frames < 0 || *frames > kMaxFrames)
      throw UsageError{"--frames: must be between 0 and " + std::to_string(kMaxFrames)};
    track.frames = *frames;
  }
  if (subdivide < 1 || subdivide > BeatEngine::max_subdivision)
    throw UsageError{"--subdivide: must be between 1 and " +
                     std::to_string(BeatEngine::max_subdivision)};
  track.subdivision = subdivide;
  if (block < 1 || block > kMaxBlock)
    throw UsageError{"--block: must be between 1 and " + std::to_string(kMaxBlock)};
  track.block = block;
  track.output = output;

  // The default set is loaded as without --sound, so that its track is the same.
  const std::vector<metronome::SoundSet> sets =
      sound_name ? metronome::list_sound_sets() : std::vector<metronome::SoundSet>{};
  // Stays null for the default set, also when --sound names it outright, and the clicks are then
  // loaded from their files. Otherwise it points into sets, which lives until run returns.
  const metronome::SoundSet* set = nullptr;
  if (sound_name && *sound_name != narrow(metronome::default_sound_set))
    set = &parse_sound(*sound_name, sets);
  std::string accent_from, normal_from;
  audio::PCMData accent, normal;
  if (set) {
    accent = set->accent;
    normal = set->normal;
    accent_from = normal_from = "of the set " + *sound_name;
  } else {
    accent = load_click(accent_path, "--accent", u"ding.wav", &clicks::ding, accent_from, warnings);
    normal =
        load_click(normal_path, "--normal", u"chpok.wav", &clicks::chpok, normal_from, warnings);
  }
  for (const std::string& warning : warnings)
    std::cerr << kProgram << ": warning: " << warning << "\n";

  const metronome::PracticeSettings practice = parse_practice(trainer, gap, count_in);
  metronome::PracticeBeatEngine engine;
  engine.set_clicks(accent, normal);
  if (set) engine.set_sound(set->accent, set->normal, set->subdivision);  // from the first onset
  engine.set_subdivision(track.subdivision);
  // Made from the normal click chosen above, so the count-in follows the sound set or the --normal
  // file.
  engine.set_count_in_click(metronome::count_in_click(normal));
  // Tempo and pattern go in through a single call, so they change together.
  engine.with_lock([&](BeatEngine::Words w) {
    w.tempo = track.tempo;
    w.pattern = track.pattern;
  });
  track.clicks = "accent " + accent_from + ", normal " + normal_from;
  // As the program does when Play starts a practice program: a new measure at once.
  if (practice.program()) engine.start_practice(practice);

  if (play) {
    // Not a path here, just the label that describe prints at the head of its first line.
    track.output = "played (--audio=" + audio_spec + ")";
    const int status = play_track(engine, track.frames);
    if (status == 0 && want_description) describe(track);
    return status;
  }

  platform::WavWriter file;
  if (!file.open(output, platform::WavFormat{1, 16, BeatEngine::sample_rate})) {
    std::cerr << kProgram << ": cannot write " << file.error() << "\n";
    return kExitOutput;
  }
  audio::LevelMeter meter;
  FileSink sink(file);
  engine.attach(&meter);
  meter.attach(&sink);
  // The result is kept and not acted on yet, so that a failed render also detaches the chain and
  // closes the file.
  const bool rendered = sink.render(track.frames, track.block);
  meter.attach(nullptr);
  engine.attach(nullptr);
  // close stands first because || would skip it after a failed render. An empty error text means
  // that the writer had no complaint, which leaves a short block as the cause.
  if (!file.close() || !rendered) {
    std::cerr << kProgram << ": cannot write "
              << (file.error().empty() ? output + ": the chain gave a short block" : file.error())
              << "\n";
    return kExitOutput;
  }
  if (want_description) describe(track);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    // Failures to write or to open a device come back as a return value, with their message
    // already printed; the handler below is for bad arguments.
    return run(argc, argv);
  } catch (const UsageError& e) {
    std::cerr << kProgram << ": " << e.text << " (see --help)\n";
    return kExitUsage;
  }
}
