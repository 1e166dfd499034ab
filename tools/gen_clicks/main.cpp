// gen_clicks OUTDIR: writes the click sounds into OUTDIR. Run by the build.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/raster/bitmap.h"
#include "tools/gen_clicks/clicks.h"

namespace {

// Writes the synthesised click sounds as WAV files, or instead draws each set as a picture or
// prints a table of measurements. main picks the mode from the argument count and the first word.
// Writing files calls the sound generators directly, while the pictures and the report both go
// through all_sets, which puts the default pair and its derived third sound ahead of the shipped
// sets. A failed write prints its own message and ends the run with status 1.
constexpr char kUsage[] =
    "usage: gen_clicks OUTDIR\n"
    "       gen_clicks --pictures OUTDIR\n"
    "       gen_clicks --report\n"
    "Writes the metronome's click sounds into OUTDIR: ding.wav and chpok.wav (the default\n"
    "pair) and sounds/NAME/accent.wav, normal.wav and subdivision.wav for each shipped set.\n"
    "--pictures writes a waveform picture of each set (NAME.png) instead; --report prints what\n"
    "each sound measures (level, brightness, pitch, attack, decay). Exit status: 0 done, 1 a file\n"
    "could not be written, 2 bad arguments.\n";

bool write_file(const std::string& path, const std::vector<std::int16_t>& samples) {
  const std::vector<std::uint8_t> bytes = clicks::wav_bytes(samples);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  // The stream tests false if opening, writing or flushing failed, so this one check covers all
  // three. Without the flush a full disk could show up first in the destructor, which reports
  // nothing.
  if (out.flush()) return true;
  std::fprintf(stderr, "gen_clicks: can't write %s\n", path.c_str());
  return false;
}

struct Sound {
  const char* role;
  std::vector<std::int16_t> samples;
};

struct Set {
  std::string name;
  std::vector<Sound> sounds;
};

std::vector<Set> all_sets() {
  std::vector<Set> sets;
  // The default pair's third sound is made by the program: chpok halved towards zero.
  std::vector<std::int16_t> half = clicks::chpok();
  // Division drops the fraction towards zero, so 7 becomes 3 and -7 becomes -3; a right shift
  // would give -4.
  for (std::int16_t& v : half) v = static_cast<std::int16_t>(v / 2);
  sets.push_back({"Classic",
                  {{"accent (ding.wav)", clicks::ding()},
                   {"normal (chpok.wav)", clicks::chpok()},
                   {"subdivision (chpok halved)", half}}});
  for (const clicks::SoundSet& s : clicks::shipped_sets())
    sets.push_back(
        {s.name,
         {{"accent", s.accent()}, {"normal", s.normal()}, {"subdivision", s.subdivision()}}});
  return sets;
}

// One row per sound: the envelope of each column (lowest and highest sample), at full scale
// to the row's height, with the zero line and a tick every 10 ms.
bool write_picture(const std::string& path, const Set& set) {
  constexpr int kWidth = 882, kRow = 90;  // 5 frames a column
  const int height = kRow * static_cast<int>(set.sounds.size());
  platform::Bitmap b(kWidth, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const int in_row = y % kRow;
      // The first match wins, so the divider and the zero line cover the ticks. 10 ms is 441
      // frames or 88.2 columns, taken as 88; the test on in_row dashes the tick, three pixels on
      // and three off.
      std::uint32_t c = 0xFFFFFFu;
      if (in_row == kRow - 1)
        c = 0x808080u;  // between the rows
      else if (in_row == kRow / 2)
        c = 0xC8C8C8u;  // zero
      else if (x % 88 == 0 && in_row % 6 < 3)
        c = 0xE0E0E0u;  // 10 ms
      b.set_pixel(x, y, c);
    }
  for (std::size_t r = 0; r < set.sounds.size(); ++r) {
    const std::vector<std::int16_t>& s = set.sounds[r].samples;
    // half is 43, so a full-scale sample ends in row 2 or 88 of the 90 and stays clear of the
    // divider in row 89.
    const int top = static_cast<int>(r) * kRow, mid = top + kRow / 2, half = kRow / 2 - 2;
    for (int x = 0; x < kWidth; ++x) {
      // Starting at 0 ties each bar to the zero line, even where all five samples have the same
      // sign.
      int lo = 0, hi = 0;
      for (int i = x * 5; i < x * 5 + 5 && i < static_cast<int>(s.size()); ++i) {
        lo = std::min(lo, int{s[static_cast<std::size_t>(i)]});
        hi = std::max(hi, int{s[static_cast<std::size_t>(i)]});
      }
      const int y0 = mid - hi * half / 32767, y1 = mid - lo * half / 32767;
      for (int y = y0; y <= y1; ++y) b.set_pixel(x, y, 0x1F4E8Cu);
    }
  }
  if (platform::write_png(b, path)) return true;
  std::fprintf(stderr, "gen_clicks: can't write %s\n", path.c_str());
  return false;
}

void report() {
  std::printf("| set | sound | peak | RMS 10 ms | centroid | strongest band | attack | decay |\n");
  std::printf("|---|---|---|---|---|---|---|---|\n");
  for (const Set& set : all_sets())
    for (const Sound& sound : set.sounds) {
      const clicks::Measures m = clicks::measure(sound.samples);
      std::printf("| %s | %s | %.2f | %.1f dB | %.0f Hz | %.0f Hz, %.1f %% | %.2f ms | %.1f ms |\n",
                  set.name.c_str(), sound.role, m.peak, m.rms_db, m.centroid_hz, m.pitch_hz,
                  m.peak_share * 100, m.attack_ms, m.decay_ms);
    }
}

}  // namespace

int main(int argc, char** argv) {
  const std::string first = argc > 1 ? argv[1] : "";
  if (argc == 2 && (first == "--help" || first == "-h")) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc == 2 && first == "--report") {
    report();
    return 0;
  }
  if (argc == 3 && first == "--pictures") {
    for (const Set& set : all_sets())
      if (!write_picture(std::string(argv[2]) + "/" + set.name + ".png", set)) return 1;
    return 0;
  }
  for (int i = 1; i < argc; ++i) {
    // A lone - passes as a directory name. A known option with the wrong number of arguments, such
    // as --pictures without OUTDIR, also ends here.
    if (argv[i][0] == '-' && argv[i][1] != '\0') {
      std::fprintf(stderr, "gen_clicks: unknown option %s\n%s", argv[i], kUsage);
      return 2;
    }
  }
  if (argc != 2) {
    std::fprintf(stderr, "gen_clicks: expected one OUTDIR\n%s", kUsage);
    return 2;
  }
  const std::string dir = argv[1];
  // OUTDIR must already exist, as these two files are written before any folder is made.
  if (!write_file(dir + "/ding.wav", clicks::ding()) ||
      !write_file(dir + "/chpok.wav", clicks::chpok()))
    return 1;
  for (const clicks::SoundSet& s : clicks::shipped_sets()) {
    const std::string folder = dir + "/sounds/" + s.name;
    std::error_code error;
    // This form doesn't throw, and the error is not looked at: if the folder is missing,
    // write_file fails below and reports it.
    std::filesystem::create_directories(folder, error);
    if (!write_file(folder + "/accent.wav", s.accent()) ||
        !write_file(folder + "/normal.wav", s.normal()) ||
        !write_file(folder + "/subdivision.wav", s.subdivision()))
      return 1;
  }
  return 0;
}
