// get_data(4096) of the beat engine, as the player pulls it, against a baseline measured in the
// same run: one 8192-byte allocation plus one 8192-byte copy, the least a 4096-frame block can
// cost. The aim is at most 3 times the baseline.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "metronome/beat_engine.h"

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

BENCHMARK(Baseline)->Repetitions(5);
BENCHMARK(GetData)->Arg(60)->Arg(240)->Repetitions(5);

// Keeps the fastest repetition of each benchmark, then prints the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      const std::string& args = run.run_name.args;
      const std::string name = run.run_name.function_name + (args.empty() ? "" : "/" + args);
      const double ns = run.GetAdjustedRealTime();
      auto [it, fresh] = best.try_emplace(name, ns);
      if (!fresh && ns < it->second) it->second = ns;
    }
  }
  std::map<std::string, double> best;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  const auto base = reporter.best.find("Baseline");
  if (base == reporter.best.end()) return 0;
  std::printf("\nbaseline (8192-byte allocation + 8192-byte copy): %.1f ns\n", base->second);
  for (const int tempo : {60, 240}) {
    const auto it = reporter.best.find("GetData/" + std::to_string(tempo));
    if (it == reporter.best.end()) continue;
    const double ratio = it->second / base->second;
    std::printf("get_data(4096) at %d BPM: %.1f ns = %.2f x baseline (aim: at most 3)%s\n", tempo,
                it->second, ratio, ratio <= 3.0 ? "" : "  ** over the aim **");
  }
  return 0;
}
