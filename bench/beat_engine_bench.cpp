// get_data(4096) of the beat engine, as the player pulls it, against a baseline measured in the
// same run: one 8192-byte allocation plus one 8192-byte copy, the least a 4096-frame block can
// cost. The aim is at most 3 times the baseline.
#include <benchmark/benchmark.h>

#include "bench/ratio.h"

#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "metronome/engine/beat_engine.h"

namespace {

void Baseline(benchmark::State& state) {
  std::vector<unsigned char> source(8192, 1);
  for (auto _ : state) {
    auto* block = static_cast<unsigned char*>(::operator new(8192));
    benchmark::DoNotOptimize(block);
    std::memcpy(block, source.data(), 8192);
    benchmark::ClobberMemory();
    ::operator delete(block);
  }
}

audio::PCMData loud_click(std::int16_t value) {
  audio::PCMData click(liba::SharedBuffer(BeatEngine::click_bytes), 1, 16, 44100);
  auto* p = click.data.writable();
  for (int i = 0; i < BeatEngine::click_frames; ++i) std::memcpy(p + 2 * i, &value, 2);
  return click;
}

void GetData(benchmark::State& state) {
  BeatEngine engine;
  engine.set_clicks(loud_click(1000), loud_click(-1000));
  const auto tempo = static_cast<std::int32_t>(state.range(0));
  engine.with_lock([&](BeatEngine::Words w) {
    w.tempo = tempo;
    w.pattern = 3;  // "4/4"
  });
  for (auto _ : state) {
    const audio::PCMData block = engine.get_data(4096);
    benchmark::DoNotOptimize(block.data.data());
  }
}

// Four clicks per beat at 240 BPM: every click shortened and faded, the heaviest case.
void GetDataSubdivided(benchmark::State& state) {
  BeatEngine engine;
  engine.set_clicks(loud_click(1000), loud_click(-1000));
  engine.set_subdivision(4);
  engine.with_lock([&](BeatEngine::Words w) {
    w.tempo = 240;
    w.pattern = 3;
  });
  for (auto _ : state) {
    const audio::PCMData block = engine.get_data(4096);
    benchmark::DoNotOptimize(block.data.data());
  }
}

BENCHMARK(Baseline)->Repetitions(5);
BENCHMARK(GetData)->Arg(60)->Arg(240)->Repetitions(5);
BENCHMARK(GetDataSubdivided)->Repetitions(5);

}  // namespace

int main(int argc, char** argv) {
  bench::BestTimes times;
  bench::run_all(argc, argv, times);
  std::printf("baseline: one 8192-byte allocation + one 8192-byte copy\n");
  times.print_ratio("GetData/60", "Baseline", "get_data(4096) at 60 BPM", 3);
  times.print_ratio("GetData/240", "Baseline", "get_data(4096) at 240 BPM", 3);
  times.print_ratio("GetDataSubdivided", "Baseline", "get_data(4096) at 240 BPM, 4 per beat", 3);
  return 0;
}
