// metronome-render: writes the beat engine's stream to a WAV file, pulled through the same chain
// the player uses (engine -> level meter -> a consumer pulling --block frames at a time), so the
// file holds exactly what the player would get.
#include <CLI/CLI.hpp>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "audio/level_meter.h"
#include "audio/pcm_data.h"
#include "audio/pipeline.h"
#include "metronome/beat_engine.h"
#include "metronome/click.h"
#include "metronome/patterns.h"
#include "metronome/tempo_table.h"
#include "platform/wav_writer.h"
#include "tools/render/plain_wav.h"
#include "tools/render/synth_clicks.h"

namespace {

constexpr const char* kProgram = "metronome-render";
constexpr int kExitOutput = 1;
constexpr int kExitUsage = 2;
constexpr std::int64_t kMaxFrames = platform::kWavMaxDataBytes / 2;
constexpr int kMaxBlock = 1 << 20;
constexpr int kDescribedClicks = 16;

struct UsageError {
  std::string text;
};

std::string narrow(std::u16string_view s) {
  return std::string(s.begin(), s.end());
}  // ASCII

std::string pattern_list() {
  std::string list;
  for (std::int32_t i = 0; i < metronome::pattern_count; ++i)
    list += (i ? ", " : "") + std::to_string(i) + " " + narrow(metronome::pattern_names[i]);
  return list;
}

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
    const std::int32_t wrapped = metronome::wrap_pattern(index);
    if (wrapped != index)
      warnings.push_back("--pattern: index " + std::to_string(index) + " is outside 0.." +
                         std::to_string(metronome::pattern_count - 1) + "; it wraps to " +
                         std::to_string(wrapped) + " (" +
                         narrow(metronome::pattern_names[wrapped]) + ")");
    return wrapped;
  }
  const std::int32_t index = metronome::pattern_index(std::u16string(text.begin(), text.end()));
  if (index < 0)
    throw UsageError{"--pattern: unknown pattern '" + text +
                     "' (use an index or a name: " + pattern_list() + ")"};
  return index;
}

audio::PCMData load_click(const std::optional<std::string>& path, const char* option,
                          audio::PCMData synthesised) {
  if (!path) return synthesised;
  render::PlainWavReader reader;
  std::string error;
  if (!reader.open(*path, error)) throw UsageError{std::string(option) + ": " + error};
  return fill_click(&reader);  // as the main form loads its clicks
}

// The player's stand-in: pulls `block` frames at a time, holding its lock as the player does,
// and writes each block to the file.
class FileSink : public audio::Consumer<audio::PCMData> {
 public:
  explicit FileSink(platform::WavWriter& out) : file(out) {}
  bool render(std::int64_t frames, int block) {
    liba::ScopedLock lock(mutex);
    while (frames > 0) {
      const int n = static_cast<int>(frames < block ? frames : block);
      const audio::PCMData data = pull(n);
      if (data.frames() != n) return false;
      if (!file.write(data.data.data(), data.data.length())) return false;
      frames -= n;
    }
    return true;
  }

 private:
  platform::WavWriter& file;
};

struct Track {
  std::int32_t tempo, pattern;
  std::int64_t frames;
  int block;
  std::string output, clicks;
};

void describe(const Track& t) {
  const std::int32_t period = BeatEngine::frames_per_minute / t.tempo;
  const std::int32_t beats = metronome::pattern_beats[t.pattern];
  const double rate = BeatEngine::sample_rate;
  std::string accents;
  for (std::int32_t b = 0; b < beats; ++b)
    if (metronome::is_accented(t.pattern, b))
      accents += (accents.empty() ? "" : " and ") + std::to_string(b + 1);
  std::printf("%s: %lld frames (%.3f s) of 16-bit mono 44100 Hz, pulled in blocks of %d frames\n",
              t.output.c_str(), static_cast<long long>(t.frames), t.frames / rate, t.block);
  std::printf("tempo %d BPM (%s), pattern %s: %d beat%s per measure, accent on beat%s %s\n",
              t.tempo, narrow(metronome::tempo_names[metronome::tempo_name_index(t.tempo)]).c_str(),
              narrow(metronome::pattern_names[t.pattern]).c_str(), beats, beats == 1 ? "" : "s",
              accents.find(' ') == std::string::npos ? "" : "s", accents.c_str());
  std::printf("period %d frames (%.3f s): %d click frames, then %d frames of silence\n", period,
              period / rate, BeatEngine::click_frames, period - BeatEngine::click_frames);
  std::printf("clicks: %s\n", t.clicks.c_str());
  const std::int64_t count = t.frames == 0 ? 0 : (t.frames - 1) / period + 1;
  std::int64_t accented = 0;
  for (std::int64_t k = 0; k < count && k < beats; ++k)
    if (metronome::is_accented(t.pattern, static_cast<std::int32_t>(k))) {
      accented += (count - 1 - k) / beats + 1;
    }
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

int run(int argc, char** argv) {
  CLI::App app{
      "Writes the metronome's click stream to a 16-bit mono 44100 Hz PCM WAV file, pulled through\n"
      "the real audio chain (beat engine, level meter, a consumer pulling --block frames at a\n"
      "time), so the file holds exactly what the player gets.",
      kProgram};
  long long tempo = 0;
  std::string pattern_text;
  std::optional<double> seconds;
  std::optional<long long> frames;
  std::optional<std::string> accent_path, normal_path;
  int block = 4096;
  std::string output;
  bool want_description = false;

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
  seconds_opt->excludes(frames_opt);
  app.add_option("--accent", accent_path,
                 "Accent click: the first beat of a measure and the other accented beats")
      ->type_name("FILE.wav");
  app.add_option("--normal", normal_path, "Click for the other beats")->type_name("FILE.wav");
  app.add_option("--block", block, "Frames per pull (the player pulls 4096)")
      ->type_name("FRAMES")
      ->capture_default_str();
  auto* output_opt = app.add_option("-o,--output", output, "Required. The WAV file to write")
                         ->type_name("OUT.wav");
  app.add_flag("--describe", want_description,
               "After writing, describe the track: tempo, pattern, period, and where\n"
               "each click starts and which click it is (the first 16)");
  app.footer(
      "Exactly one of --seconds or --frames is required; the length is at most what a WAV file\n"
      "holds (about 13.5 hours).\n"
      "Click files: a click keeps the first 0.1 s (4410 frames) of its file, padded with silence\n"
      "if shorter. For now only files with the plain 44-byte PCM header, 16-bit mono 44100 Hz,\n"
      "are accepted. Without click files two synthesised clicks are used: decaying tones of\n"
      "1760 Hz (accent) and 880 Hz (normal).\n"
      "The track starts at the onset of the first beat of a measure.\n"
      "Exit status: 0 written, 1 the output could not be written, 2 bad arguments.");

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::cout << app.help() << "\n";
    return 0;
  } catch (const CLI::ParseError& e) {
    throw UsageError{e.what()};
  }

  for (const CLI::Option* required : {tempo_opt, pattern_opt, output_opt})
    if (required->count() == 0) throw UsageError{required->get_name() + ": is required"};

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
    if (!std::isfinite(*seconds) || *seconds < 0 ||
        *seconds * BeatEngine::sample_rate > static_cast<double>(kMaxFrames))
      throw UsageError{"--seconds: must be between 0 and " +
                       std::to_string(kMaxFrames / BeatEngine::sample_rate)};
    track.frames = std::llround(*seconds * BeatEngine::sample_rate);
  } else {
    if (*frames < 0 || *frames > kMaxFrames)
      throw UsageError{"--frames: must be between 0 and " + std::to_string(kMaxFrames)};
    track.frames = *frames;
  }
  if (block < 1 || block > kMaxBlock)
    throw UsageError{"--block: must be between 1 and " + std::to_string(kMaxBlock)};
  track.block = block;
  track.output = output;

  const audio::PCMData accent = load_click(accent_path, "--accent", render::synth_accent_click());
  const audio::PCMData normal = load_click(normal_path, "--normal", render::synth_normal_click());
  for (const std::string& warning : warnings)
    std::cerr << kProgram << ": warning: " << warning << "\n";

  BeatEngine engine;
  engine.set_clicks(accent, normal);
  engine.with_lock([&](BeatEngine::Words w) {
    w.tempo = track.tempo;
    w.pattern = track.pattern;
  });
  track.clicks =
      (accent_path ? "accent from " + *accent_path : std::string("accent synthesised (1760 Hz)")) +
      ", " + (normal_path ? "normal from " + *normal_path : "normal synthesised (880 Hz)");

  platform::WavWriter file;
  if (!file.open(output, platform::WavFormat{1, 16, BeatEngine::sample_rate})) {
    std::cerr << kProgram << ": cannot write " << file.error() << "\n";
    return kExitOutput;
  }
  audio::LevelMeter meter;
  FileSink sink(file);
  engine.attach(&meter);
  meter.attach(&sink);
  const bool rendered = sink.render(track.frames, track.block);
  meter.attach(nullptr);
  engine.attach(nullptr);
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
    return run(argc, argv);
  } catch (const UsageError& e) {
    std::cerr << kProgram << ": " << e.text << " (see --help)\n";
    return kExitUsage;
  }
}
