// get_log() reads the registry switch at every call. With the switch on and the registry file
// unchanged that must cost about one stat() of the file, not a parse: printed as the ratio of
// get_log() to one stat() of the registry file, measured in the same run.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#include "bench/ratio.h"

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "foundation/os/log.h"
#include "foundation/os/registry.h"
#include "platform/storage/folders.h"
#include "platform/storage/registry.h"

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

  bench::BestTimes times;
  bench::run_all(argc, argv, times);
  times.print_ratio("BM_GetLogSwitchOn", "BM_StatRegistryFile",
                    "get_log() with the switch on, file unchanged");

  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return 0;
}
