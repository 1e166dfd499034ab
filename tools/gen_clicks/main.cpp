// gen_clicks OUTDIR: writes ding.wav and chpok.wav into OUTDIR. Run by the build.
#include <cstdio>
#include <fstream>
#include <string>

#include "tools/gen_clicks/clicks.h"

namespace {

constexpr char kUsage[] =
    "usage: gen_clicks OUTDIR\n"
    "Writes the metronome's click sounds, ding.wav and chpok.wav, into OUTDIR. Exit status: 0\n"
    "written, 1 a file could not be written, 2 bad arguments.\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  for (int i = 1; i < argc; ++i) {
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
  struct {
    const char* name;
    std::vector<std::int16_t> samples;
  } files[] = {{"ding.wav", clicks::ding()}, {"chpok.wav", clicks::chpok()}};
  for (auto& f : files) {
    std::string path = dir + "/" + f.name;
    std::vector<std::uint8_t> bytes = clicks::wav_bytes(f.samples);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) {
      std::fprintf(stderr, "gen_clicks: can't write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
