// gen_clicks OUTDIR: writes ding.wav and chpok.wav into OUTDIR. Run by the build.
#include <cstdio>
#include <fstream>
#include <string>

#include "tools/gen_clicks/clicks.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: gen_clicks OUTDIR\n");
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
