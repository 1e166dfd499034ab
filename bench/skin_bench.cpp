// Skin property lookups and skin loading, as ratios to baselines measured in the same run:
// a control-level lookup that hits the control cache and one that misses it, against a lookup
// in a std::map of the same number of entries; loading a 100 KB skin image, against copying its
// bytes.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include "bench/ratio.h"

#include <cstdio>
#include <map>
#include <string>

#include "skin/properties.h"
#include "skin/properties_impl.h"
#include "tools/skin/skin_source.h"

namespace {

using namespace zazaviz;

// Every skin here loads for this one device. Its 240, 320 and 240, 268 repeat the application size
// and the form size that make_skin writes.
const SkinDevice kDevice{false, 240, 320, 0, 26, 240, 268};

// Pads to two digits, so 7 gives "07" and 12 stays "12". The fixed lookup keys below, such as C07
// and Prop09, rely on this padding.
std::string num(int i) {
  std::string s = std::to_string(i);
  return s.size() < 2 ? "0" + s : s;
}

// Forms with `controls` controls of `props` integer and string properties each.
std::vector<std::uint8_t> make_skin(int forms, int controls, int props) {
  // The skin is written as source text, then parsed and compiled in memory, so the image has the
  // format the tool itself produces.
  std::string src = "application \"Viruvuror_1.0\"\nsize 240 320\n";
  for (int f = 0; f < forms; ++f) {
    src += "form Form" + num(f) + "\n  point Size 240 268\n";
    for (int c = 0; c < controls; ++c) {
      src += "  control C" + num(c) + " Auto.Button\n";
      for (int p = 0; p < props; ++p) {
        src += "    integer Prop" + num(p) + " " + std::to_string(p) + "\n";
        // The text joins form, control and property numbers, so each string in a skin differs:
        // form 0, control 7, property 9 gives "text 000709".
        src += "    string Text" + num(p) + " \"text " + num(f) + num(c) + num(p) + "\"\n";
      }
    }
  }
  std::string error;
  return *skintool::compile(*skintool::parse_source(src, "bench", &error), &error);
}

// Owns a loaded skin with one form, Form00, and controls C00 to C31. The lookup benchmarks build
// it before their timed loop, so compiling and loading stay out of the lookup times.
struct LookupSkin {
  Properties props;
  LookupSkin() {
    props.set_impl(std::make_unique<PropertiesImpl>(u"bench.skin", make_skin(1, 32, 16), kDevice));
  }
};

void BM_MapBaseline(benchmark::State& state) {
  std::map<std::u16string, std::int32_t> map;
  for (int c = 0; c < 32; ++c)
    for (int p = 0; p < 16; ++p) {
      const std::string k = "C" + num(c) + ".Prop" + num(p);
      // Copying char by char into a u16string is a correct widening only because the keys are
      // plain ASCII.
      map[std::u16string(k.begin(), k.end())] = p;
    }
  // Built once outside the loop, so only the search is timed. The key must exist, because the loop
  // dereferences the result of find: 7 is below 32 and 9 below 16.
  const std::u16string key = u"C07.Prop09";
  for (auto _ : state) benchmark::DoNotOptimize(map.find(key)->second);
}
BENCHMARK(BM_MapBaseline);

void BM_LookupCacheHit(benchmark::State& state) {
  LookupSkin s;
  const std::u16string form = u"Form00", control = u"C07", prop = u"Prop09";
  for (auto _ : state) benchmark::DoNotOptimize(s.props.get_integer(form, control, prop, 0));
}
BENCHMARK(BM_LookupCacheHit);

void BM_LookupCacheMiss(benchmark::State& state) {
  LookupSkin s;
  // Both controls must exist in the same form, so that only the control name changes between
  // calls.
  const std::u16string form = u"Form00", a = u"C07", b = u"C21", prop = u"Prop09";
  bool flip = false;
  for (auto _ : state) {
    flip = !flip;  // a different control each time: the control cache never answers
    benchmark::DoNotOptimize(s.props.get_integer(form, flip ? a : b, prop, 0));
  }
}
BENCHMARK(BM_LookupCacheMiss);

const std::vector<std::uint8_t>& skin_100k() {
  // Built on the first call and shared by later ones. Callers fetch it before their timed loop,
  // which keeps the compile out of the measurement.
  static const std::vector<std::uint8_t> image = make_skin(10, 20, 12);
  return image;
}

void BM_CopyBaseline(benchmark::State& state) {
  const std::vector<std::uint8_t>& image = skin_100k();
  for (auto _ : state) {
    // The copy is made and destroyed in each iteration, so allocating and freeing count along with
    // moving the bytes.
    std::vector<std::uint8_t> copy = image;
    benchmark::DoNotOptimize(copy.data());
  }
  state.counters["bytes"] = static_cast<double>(image.size());
}
BENCHMARK(BM_CopyBaseline);

void BM_Load100K(benchmark::State& state) {
  const std::vector<std::uint8_t>& image = skin_100k();
  for (auto _ : state) {
    PropertiesImpl impl(u"bench.skin", image, kDevice);
    benchmark::DoNotOptimize(impl.valid());
  }
  state.counters["bytes"] = static_cast<double>(image.size());
}
BENCHMARK(BM_Load100K);

void BM_Load100KFromFile(benchmark::State& state) {
  char dir[] = "/tmp/skin_bench_XXXXXX";
  // mkdtemp replaces the X's in place, which is why dir is a writable array. It returns null on
  // failure, and the file then goes straight into /tmp.
  const std::string path = std::string(mkdtemp(dir) ? dir : "/tmp") + "/bench.skin";
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(skin_100k().data(), 1, skin_100k().size(), f);
    std::fclose(f);
  }
  const std::u16string wide(path.begin(), path.end());
  for (auto _ : state) {
    PropertiesImpl impl(wide, kDevice);
    // A run marked with an error is dropped by BestTimes, so a failed load yields no ratio rather
    // than a misleadingly fast one.
    if (!impl.valid()) state.SkipWithError("did not load");
  }
  std::remove(path.c_str());
}
BENCHMARK(BM_Load100KFromFile);

// Hostile but valid images: `forms` forms share one controls tree of `controls` nodes, which all
// share one table of `records` records; with `nested`, form f's tree is the chain's last f + 1
// nodes instead, every tree inside the next.
std::vector<std::uint8_t> make_shared_skin(std::uint32_t forms, std::uint32_t controls,
                                           std::uint32_t records, bool nested) {
  std::vector<std::uint8_t> b = make_skin(1, 0, 0);
  // Keeps only the first 540 bytes of a real compiled skin. Everything from offset 540 on is laid
  // out by hand, and the offsets at 72 to 84 are rewritten to match.
  b.resize(540);
  auto u16 = [&b](std::uint32_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  auto u32 = [&](std::uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
  // Overwrites four bytes already in the image, low byte first like the appending helpers.
  auto put32 = [&b](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  for (std::size_t at : {76u, 80u, 84u}) put32(at, 0);  // no kinds, pictures or fonts
  u16('n'), u16(0);                                     // 540: every name
  const auto table = static_cast<std::uint32_t>(b.size());
  for (std::uint32_t r = 0; r < records; ++r) u16(540), u16(0), u32(r);
  // Records take 8 bytes each, so with 2000 of them the table runs from 544 to 16544, the end
  // offset stored in every control.
  const auto past = static_cast<std::uint32_t>(b.size());
  const std::uint32_t first_control = past;
  for (std::uint32_t c = 0; c < controls; ++c) {
    // A control node is 60 bytes: three words, then six pairs of which only the first is filled.
    // The next offset is taken before anything is appended, so the node at 16544 points to 16604;
    // 0 ends the chain.
    const auto next = c + 1 < controls ? static_cast<std::uint32_t>(b.size()) + 60 : 0;
    u32(0), u32(next), u32(540), u32(table), u32(past);
    for (int t = 1; t < 6; ++t) u32(0), u32(0);
  }
  // The first form starts here, an offset known only once all controls are written.
  put32(72, static_cast<std::uint32_t>(b.size()));
  for (std::uint32_t f = 0; f < forms; ++f) {
    // A form is 68 bytes, 8 more than a control, for the tree offset and the zero after it.
    const auto next = f + 1 < forms ? static_cast<std::uint32_t>(b.size()) + 68 : 0;
    u32(0), u32(next), u32(540);
    for (int t = 0; t < 6; ++t) u32(0), u32(0);
    // With 7000 controls, form 0 starts at the last node and form 6999 at the first. Form 7000
    // wraps round to the last node again, which keeps the offset inside the chain when forms
    // outnumber controls.
    u32(first_control + (nested ? 60 * (controls - 1 - f % controls) : 0)), u32(0);
  }
  return b;
}

// 273 KB: 2000 forms, controls and records (8 x 10^9 record checks if each sharer were checked
// anew); 1 MB: 8000 forms nested in a chain of 7000 controls (25 million steps through the trees).
const std::vector<std::uint8_t>& shared_skin(bool nested) {
  // The first call builds both images, whichever is asked for; callers make it ahead of their
  // timed loop.
  static const std::vector<std::uint8_t> shared = make_shared_skin(2000, 2000, 2000, false);
  static const std::vector<std::uint8_t> chain = make_shared_skin(8000, 7000, 1, true);
  return nested ? chain : shared;
}

void copy_baseline(benchmark::State& state, bool nested) {
  const std::vector<std::uint8_t>& image = shared_skin(nested);
  for (auto _ : state) {
    std::vector<std::uint8_t> copy = image;
    benchmark::DoNotOptimize(copy.data());
  }
  state.counters["bytes"] = static_cast<double>(image.size());
}

void load(benchmark::State& state, bool nested) {
  const std::vector<std::uint8_t>& image = shared_skin(nested);
  for (auto _ : state) {
    PropertiesImpl impl(u"bench.skin", image, kDevice);
    if (!impl.valid()) state.SkipWithError("did not load");
  }
  state.counters["bytes"] = static_cast<double>(image.size());
}

void BM_CopySharedBaseline(benchmark::State& state) {
  copy_baseline(state, false);
}
BENCHMARK(BM_CopySharedBaseline);
void BM_LoadShared(benchmark::State& state) {
  load(state, false);
}
BENCHMARK(BM_LoadShared);
void BM_CopyNestedBaseline(benchmark::State& state) {
  copy_baseline(state, true);
}
BENCHMARK(BM_CopyNestedBaseline);
void BM_LoadNested(benchmark::State& state) {
  load(state, true);
}
BENCHMARK(BM_LoadNested);

}  // namespace

int main(int argc, char** argv) {
  bench::BestTimes times;
  bench::run_all(argc, argv, times);
  // Names must match the registered functions exactly. If a filter or an error leaves out either
  // side, print_ratio prints nothing for that pair. No aim is passed, so the ratios only inform
  // and the exit status does not depend on them.
  times.print_ratio("BM_LookupCacheHit", "BM_MapBaseline", "control lookup, cache hit");
  times.print_ratio("BM_LookupCacheMiss", "BM_MapBaseline", "control lookup, cache miss");
  times.print_ratio("BM_Load100K", "BM_CopyBaseline", "load a 100 KB skin from memory");
  times.print_ratio("BM_Load100KFromFile", "BM_CopyBaseline", "load a 100 KB skin from a file");
  times.print_ratio("BM_LoadShared", "BM_CopySharedBaseline",
                    "load 273 KB of shared trees, tables");
  times.print_ratio("BM_LoadNested", "BM_CopyNestedBaseline", "load 1 MB of nested trees");
  return 0;
}
