// get_log() reads the registry switch at every call. With the switch on and the registry file
// unchanged that must cost about one stat() of the file, not a parse: printed as the ratio of
// get_log() to one stat() of the registry file, measured in the same run.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "foundation/os/log.h"
#include "foundation/os/registry.h"
#include "platform/folders.h"
#include "platform/registry.h"

namespace {

std::string g_registry_file;

void BM_StatRegistryFile(benchmark::State& state) {
  struct stat st;
  for (auto _ : state) benchmark::DoNotOptimize(::stat(g_registry_file.c_str(), &st));
}
BENCHMARK(BM_StatRegistryFile);

void BM_GetLogSwitchOn(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(&os::get_log());
}
BENCHMARK(BM_GetLogSwitchOn);

// Keeps each benchmark's time per iteration for the ratio.
class Recorder : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration) ns[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> ns;
};

}  // namespace

int main(int argc, char** argv) {
  char dir[] = "/tmp/metronome-bench-XXXXXX";
  if (::mkdtemp(dir) == nullptr) return 1;
  platform::registry::set_registry_dir(std::string(dir) + "/registry");
  platform::override_module_path(std::string(dir) + "/Zizuvoz.exe");
  // A registry of realistic size: the program's settings and a few skin folders.
  os::write_dword(u"HKEY_CURRENT_USER\\Software\\Orvek", u"Log", 1);
  os::write_dword(u"HKEY_CURRENT_USER\\Software\\Orvek", u"Flicker", 0);
  for (const char16_t* v : {u"TempoBPM", u"Pattern", u"Volume"})
    os::write_dword(u"HKEY_CURRENT_USER\\Software\\Orvek\\Metronome", v, 60);
  os::write_string(u"HKEY_CURRENT_USER\\Software\\Orvek\\Metronome", u"Skin", u"Default");
  g_registry_file = platform::registry::registry_file(platform::registry::Root::current_user);
  os::get_log() << u"bench\n";

  benchmark::Initialize(&argc, argv);
  Recorder recorder;
  benchmark::RunSpecifiedBenchmarks(&recorder);
  benchmark::Shutdown();
  const double stat_ns = recorder.ns["BM_StatRegistryFile"];
  const double log_ns = recorder.ns["BM_GetLogSwitchOn"];
  if (stat_ns > 0 && log_ns > 0)
    std::printf("get_log() with the switch on = %.2f x one stat() of the registry file\n",
                log_ns / stat_ns);

  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return 0;
}
