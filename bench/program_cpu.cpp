// program_cpu [--program PATH] [--seconds S] [--runs N]: the whole metronome program, measured
// from outside as a user would run it.
//
// 1. CPU time per minute while playing "4/4" at 120 BPM headless in real time (--headless
//    --audio=null: the silent device paced by the wall clock), for S seconds (default 60), ended
//    by SIGTERM; user + system time of the process and all its threads, from wait4().
// 2. Its peak resident memory (ru_maxrss of the same run).
// 3. The wall time from the start of the process to its first painted frame: the program runs an
//    automation script whose first command writes a screenshot, which happens once start-up is
//    done and the queue has gone idle after the first paint; the best of N runs (default 5).
//    Baseline, in the same run: the same process started with --version (exec, loading, exit).
//
// Each program run gets a registry and a runtime folder of its own.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

pid_t spawn(const std::vector<std::string>& args) {
  pid_t pid = ::fork();
  if (pid != 0) return pid;
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  if (std::FILE* null = std::fopen("/dev/null", "w")) {
    ::dup2(::fileno(null), 1);
    ::dup2(::fileno(null), 2);
  }
  ::execv(argv[0], argv.data());
  std::_Exit(127);
}

double seconds_since(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

// User + system time of a live process and all its threads so far (clock ticks of /proc).
double proc_cpu_seconds(pid_t pid) {
  const std::string path = "/proc/" + std::to_string(pid) + "/stat";
  std::FILE* f = std::fopen(path.c_str(), "r");
  if (!f) return -1;
  char text[1024] = {};
  const std::size_t n = std::fread(text, 1, sizeof text - 1, f);
  std::fclose(f);
  // Fields after the command name in parentheses: state (3) ... utime (14), stime (15).
  const char* p = std::strrchr(text, ')');
  if (n == 0 || !p) return -1;
  unsigned long utime = 0, stime = 0;
  if (std::sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &utime, &stime) !=
      2)
    return -1;
  return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

double cpu_seconds(const rusage& u) {
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct Sandbox {
  explicit Sandbox(const std::string& tag) {
    dir = fs::temp_directory_path() / ("program_cpu_" + std::to_string(::getpid()) + "_" + tag);
    fs::remove_all(dir);
    fs::create_directories(dir / "registry");
    fs::create_directories(dir / "runtime");
    std::ofstream(dir / "registry" / "HKEY_CURRENT_USER.reg")
        << "Windows Registry Editor Version 5.00\n\n"
           "[HKEY_CURRENT_USER\\Software\\Orvek\\Metronome]\n"
           "\"TempoBPM\"=dword:00000078\n\"Pattern\"=dword:00000003\n";
    ::setenv("METRONOME_RUNTIME_DIR", (dir / "runtime").c_str(), 1);
  }
  ~Sandbox() { fs::remove_all(dir); }
  std::string registry() const { return "--registry=" + (dir / "registry").string(); }
  fs::path dir;
};

}  // namespace

int main(int argc, char** argv) {
  std::string program = (fs::path(argv[0]).parent_path() / "metronome").string();
  double seconds = 60;
  int runs = 5;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--program" && i + 1 < argc) {
      program = argv[++i];
    } else if (a == "--seconds" && i + 1 < argc) {
      seconds = std::atof(argv[++i]);
    } else if (a == "--runs" && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else {
      std::fprintf(stderr, "usage: program_cpu [--program PATH] [--seconds S] [--runs N]\n");
      return 2;
    }
  }
  if (seconds <= 0 || !fs::exists(program)) {
    std::fprintf(stderr, "program_cpu: no program at %s, or no time to measure\n", program.c_str());
    return 2;
  }

  // Start-up: best of N against the same binary's --version.
  double best_version = 1e9, best_frame = 1e9;
  for (int r = 0; r < runs; ++r) {
    Sandbox box("start" + std::to_string(r));
    auto t0 = Clock::now();
    pid_t pid = spawn({program, "--version"});
    int status = 0;
    ::waitpid(pid, &status, 0);
    best_version = std::min(best_version, seconds_since(t0));

    const fs::path shot = box.dir / "first.png";
    std::ofstream(box.dir / "script.txt") << "screenshot " << shot.string() << "\nquit\n";
    t0 = Clock::now();
    pid = spawn(
        {program, box.registry(), "--audio=null", "--script=" + (box.dir / "script.txt").string()});
    double frame = -1;
    for (;;) {
      struct stat st {};
      if (frame < 0 && ::stat(shot.c_str(), &st) == 0 && st.st_size > 0) frame = seconds_since(t0);
      if (::waitpid(pid, &status, WNOHANG) == pid) break;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    if (frame < 0 && fs::exists(shot)) frame = seconds_since(t0);
    if (frame < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      std::fprintf(stderr, "program_cpu: the scripted run failed (status %d)\n", status);
      return 1;
    }
    best_frame = std::min(best_frame, frame);
  }

  // Playing in real time: the steady state from 2 s after the start (start-up excluded), then
  // the whole run including start-up and shutdown.
  Sandbox box("play");
  auto t0 = Clock::now();
  pid_t pid = spawn({program, box.registry(), "--headless", "--audio=null"});
  constexpr double warm_up = 2.0;
  std::this_thread::sleep_for(std::chrono::duration<double>(warm_up));
  const double cpu_from = proc_cpu_seconds(pid);
  const auto from = Clock::now();
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  const double cpu_to = proc_cpu_seconds(pid);
  const double wall = seconds_since(from);
  ::kill(pid, SIGTERM);
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  const double whole_wall = seconds_since(t0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || cpu_from < 0 || cpu_to < 0) {
    std::fprintf(stderr, "program_cpu: the playing run did not end with 0 (status %d)\n", status);
    return 1;
  }
  const double share = (cpu_to - cpu_from) / wall;
  const double whole_share = cpu_seconds(usage) / whole_wall;
  const double peak_mb = static_cast<double>(usage.ru_maxrss) / 1024.0;

  std::printf("program: %s\n", program.c_str());
  std::printf("playing 4/4 at 120 BPM, headless, real time, %.1f s after %.0f s of start-up:\n",
              wall, warm_up);
  std::printf("  CPU time per minute      %8.1f ms = %.3f %% of one core (aim: below 0.3 %%)%s\n",
              share * 60e3, share * 100, share * 100 < 0.3 ? "" : "  ** over the aim **");
  std::printf(
      "  whole run, start-up and shutdown included (%.1f s): %.1f ms per minute = %.3f %%\n",
      whole_wall, whole_share * 60e3, whole_share * 100);
  std::printf("  peak resident memory     %8.1f MB (aim: below 20 MB)%s\n", peak_mb,
              peak_mb < 20 ? "" : "  ** over the aim **");
  std::printf("start to the first painted frame, best of %d:\n", runs);
  std::printf(
      "  first frame              %8.1f ms = %6.2f x the same binary's --version "
      "(%.1f ms) (aim: below 150 ms)%s\n",
      best_frame * 1e3, best_frame / best_version, best_version * 1e3,
      best_frame * 1e3 < 150 ? "" : "  ** over the aim **");
  return 0;
}
