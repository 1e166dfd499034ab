// Runs the registered benchmarks and keeps the fastest time per iteration of each, so a
// benchmark program can print its results as ratios to a baseline measured in the same run.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace bench {

class BestTimes : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations == 0) continue;
      const std::string& args = run.run_name.args;
      const std::string name = run.run_name.function_name + (args.empty() ? "" : "/" + args);
      const double ns = run.GetAdjustedRealTime();
      auto [it, fresh] = best_.try_emplace(name, ns);
      if (!fresh && ns < it->second) it->second = ns;
    }
  }

  // Nanoseconds per iteration of the fastest run of `name` ("Function" or "Function/arg"); 0 when
  // it did not run.
  double ns(const std::string& name) const {
    auto it = best_.find(name);
    return it == best_.end() ? 0.0 : it->second;
  }
  const std::map<std::string, double>& all() const { return best_; }

  // Prints "label: T = R x baseline" and returns R (0 when either did not run).
  double print_ratio(const std::string& name, const std::string& baseline, const std::string& label,
                     double aim = 0) const {
    const double t = ns(name), b = ns(baseline);
    if (t <= 0 || b <= 0) return 0;
    const double r = t / b;
    std::printf("%-44s %10.1f ns = %6.2f x %s", label.c_str(), t, r, baseline.c_str());
    if (aim > 0) std::printf(" (aim: at most %g)%s", aim, r <= aim ? "" : "  ** over the aim **");
    std::printf("\n");
    return r;
  }

 private:
  std::map<std::string, double> best_;
};

// Initialises the library with the command line, runs every benchmark and returns the times.
// --help prints the library's flags; an argument it does not know ends the program with status 2
// (said on standard error) instead of being ignored.
inline void run_all(int& argc, char** argv, BestTimes& times) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) std::exit(2);
  benchmark::RunSpecifiedBenchmarks(&times);
  benchmark::Shutdown();
  std::printf("\n");
}

}  // namespace bench
