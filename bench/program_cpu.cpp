// program_cpu [--program PATH] [--seconds S] [--runs N] [--windowed]: the whole metronome
// program, measured from outside as a user would run it.
//
// 1. CPU time per minute while playing "4/4" at 120 BPM headless in real time (--headless
//    --audio=null: the silent device paced by the wall clock), for S seconds (default 60), ended
//    by SIGTERM; the CPU time of all its threads, from the scheduler's nanosecond counts
//    (/proc/PID/task/*/schedstat; user + system ticks of /proc/PID/stat where those are missing),
//    also given by thread.
// 2. Its peak resident memory (ru_maxrss of the same run), its file-backed and anonymous resident
//    memory at the end of the S seconds, and the wake-ups per second of each of its threads
//    (voluntary context switches over the S seconds).
// 3. The wall time from the start of the process to its first painted frame: the program runs an
//    automation script whose first command writes a screenshot, which happens once start-up is
//    done and the queue has gone idle after the first paint; the best of N runs (default 5).
//    Baseline, in the same run: the same process started with --version (exec, loading, exit).
// 4. With --windowed, the same figures in a real window (--zoom=2) with real sound through SDL:
//    the tool starts an X server (Xvfb) and a sound server (PulseAudio with a null sink) of its
//    own for the run, and skips this part with its reason when either is not installed. The first
//    frame is the moment the window shows the emulated screen's first pixel (polled through
//    Xlib). Every windowed figure is also given as a ratio to the headless run and to --version.
//
// Each program run gets a registry and a runtime folder of its own.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dirent.h>
#include <fcntl.h>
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
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Env = std::vector<std::pair<std::string, std::string>>;

pid_t spawn(const std::vector<std::string>& args, const Env& env = {}, bool quiet = true) {
  pid_t pid = ::fork();
  if (pid != 0) return pid;
  for (const auto& [k, v] : env) ::setenv(k.c_str(), v.c_str(), 1);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  if (quiet) {
    if (std::FILE* null = std::fopen("/dev/null", "w")) {
      ::dup2(::fileno(null), 1);
      ::dup2(::fileno(null), 2);
    }
  }
  ::execvp(argv[0], argv.data());
  std::_Exit(127);
}

double seconds_since(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

std::string read_text(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// User + system time of a live process and all its threads so far (clock ticks of /proc).
double proc_cpu_seconds(pid_t pid) {
  const std::string text = read_text("/proc/" + std::to_string(pid) + "/stat");
  // Fields after the command name in parentheses: state (3) ... utime (14), stime (15).
  const auto p = text.rfind(')');
  if (p == std::string::npos) return -1;
  unsigned long utime = 0, stime = 0;
  if (std::sscanf(text.c_str() + p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu",
                  &utime, &stime) != 2)
    return -1;
  return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// A "Name:   value kB" line of /proc/PID/status, in MB; -1 when missing.
double status_mb(const std::string& status, const std::string& name) {
  const auto p = status.find(name + ":");
  if (p == std::string::npos) return -1;
  return std::atof(status.c_str() + p + name.size() + 1) / 1024.0;
}

// Each thread's voluntary context switches and CPU time so far (the scheduler's count in
// nanoseconds, finer than the 10 ms ticks of /proc/PID/stat), by thread id (name kept beside it).
struct ThreadCount {
  std::string name;
  long switches = 0;
  double cpu_seconds = 0;
};
std::map<int, ThreadCount> thread_switches(pid_t pid) {
  std::map<int, ThreadCount> out;
  const std::string dir = "/proc/" + std::to_string(pid) + "/task";
  DIR* d = ::opendir(dir.c_str());
  if (!d) return out;
  while (dirent* e = ::readdir(d)) {
    if (e->d_name[0] == '.') continue;
    const std::string base = dir + "/" + e->d_name;
    ThreadCount c;
    c.name = read_text(base + "/comm");
    if (!c.name.empty() && c.name.back() == '\n') c.name.pop_back();
    const std::string status = read_text(base + "/status");
    const auto p = status.find("\nvoluntary_ctxt_switches:");
    if (p != std::string::npos) c.switches = std::atol(status.c_str() + p + 25);
    c.cpu_seconds = std::atof(read_text(base + "/schedstat").c_str()) / 1e9;
    out[std::atoi(e->d_name)] = c;
  }
  ::closedir(d);
  return out;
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
    fs::permissions(dir / "runtime", fs::perms::owner_all);
    std::ofstream(dir / "registry" / "HKEY_CURRENT_USER.reg")
        << "Windows Registry Editor Version 5.00\n\n"
           // As after a first run: the program turns its log on at every start, which costs a
           // save only when it is not on yet.
           "[HKEY_CURRENT_USER\\Software]\n\n[HKEY_CURRENT_USER\\Software\\Orvek]\n"
           "\"Log\"=dword:00000001\n\n"
           "[HKEY_CURRENT_USER\\Software\\Orvek\\Metronome]\n"
           "\"TempoBPM\"=dword:00000078\n\"Pattern\"=dword:00000003\n";
  }
  ~Sandbox() { fs::remove_all(dir); }
  std::string registry() const { return "--registry=" + (dir / "registry").string(); }
  Env env() const { return {{"METRONOME_RUNTIME_DIR", (dir / "runtime").string()}}; }
  fs::path dir;
};

bool on_path(const std::string& tool) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  for (std::string d; std::getline(dirs, d, ':');) {
    if (!d.empty() && ::access((fs::path(d) / tool).c_str(), X_OK) == 0) return true;
  }
  return false;
}

// An X server and a sound server of the tool's own, for the windowed runs.
class Servers {
 public:
  ~Servers() {
    for (pid_t pid : {pulse_, x_}) {
      if (pid <= 0) continue;
      ::kill(pid, SIGTERM);
      ::waitpid(pid, nullptr, 0);
    }
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  // Empty on success, else why not.
  std::string start() {
    for (const char* tool : {"Xvfb", "pulseaudio"}) {
      if (!on_path(tool)) return std::string(tool) + " is not installed";
    }
    dir_ = fs::temp_directory_path() / ("program_cpu_servers_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "runtime");
    fs::permissions(dir_ / "runtime", fs::perms::owner_all);
    // Xvfb writes the display number it chose to the descriptor it is given.
    int fds[2];
    if (::pipe(fds) != 0) return "no pipe";
    x_ = ::fork();
    if (x_ == 0) {
      ::close(fds[0]);
      if (std::FILE* null = std::fopen("/dev/null", "w")) {
        ::dup2(::fileno(null), 1);
        ::dup2(::fileno(null), 2);
      }
      const std::string fd = std::to_string(fds[1]);
      ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "800x800x24", "-nolisten",
               "tcp", static_cast<char*>(nullptr));
      std::_Exit(127);
    }
    ::close(fds[1]);
    char number[16] = {};
    const ssize_t n = ::read(fds[0], number, sizeof number - 1);
    ::close(fds[0]);
    if (n <= 0) return "Xvfb did not start";
    display_ = ":" + std::to_string(std::atoi(number));

    socket_ = (dir_ / "pulse.sock").string();
    const Env env = {{"HOME", dir_.string()},
                     {"XDG_RUNTIME_DIR", (dir_ / "runtime").string()},
                     {"XDG_CONFIG_HOME", dir_.string()}};
    pulse_ = spawn({"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1",
                    "--use-pid-file=no", "-L", "module-null-sink sink_name=null", "-L",
                    "module-native-protocol-unix auth-anonymous=1 socket=" + socket_},
                   env);
    for (int i = 0; i < 500 && !fs::exists(socket_); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!fs::exists(socket_)) return "pulseaudio did not start";
    return "";
  }

  Env env() const {
    return {{"DISPLAY", display_},
            {"SDL_VIDEODRIVER", "x11"},
            {"SDL_AUDIODRIVER", "pulseaudio"},
            {"PULSE_SERVER", "unix:" + socket_}};
  }
  const std::string& display() const { return display_; }

 private:
  fs::path dir_;
  pid_t x_ = -1;
  pid_t pulse_ = -1;
  std::string display_;
  std::string socket_;
};

// The first drawn pixel of the program's window: its top-left corner is the emulated screen's
// top bar, never black; a window not yet drawn is. The window is the one whose _NET_WM_PID is
// the program's (a window of an earlier run may still be going away).
class WindowWatch {
 public:
  WindowWatch(const std::string& display, pid_t pid)
      : d_(XOpenDisplay(display.c_str())), pid_(pid) {
    // A window that goes away between two requests is an error to ignore, not a reason to exit.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    if (d_) pid_atom_ = XInternAtom(d_, "_NET_WM_PID", False);
  }
  ~WindowWatch() {
    if (d_) XCloseDisplay(d_);
  }
  bool ok() const { return d_ != nullptr; }

  bool drawn() {
    if (!window_) window_ = find(DefaultRootWindow(d_));
    if (!window_) return false;
    XWindowAttributes a;
    if (!XGetWindowAttributes(d_, window_, &a)) {
      window_ = 0;  // gone: SDL makes a window anew when a renderer needs another kind
      return false;
    }
    if (a.map_state != IsViewable) return false;
    XImage* image = XGetImage(d_, window_, 4, 4, 1, 1, AllPlanes, ZPixmap);
    if (!image) return false;
    const unsigned long pixel = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return (pixel & 0xFFFFFF) != 0;
  }

 private:
  bool ours(Window w) {
    Atom type = 0;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d_, w, pid_atom_, 0, 1, False, XA_CARDINAL, &type, &format, &n, &after,
                           &data) != Success ||
        !data) {
      return false;
    }
    const bool match = format == 32 && n == 1 &&
                       static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == pid_;
    XFree(data);
    return match;
  }

  Window find(Window w) {
    char* name = nullptr;
    if (XFetchName(d_, w, &name) && name) {
      const bool match = std::strcmp(name, "Metronome") == 0;
      XFree(name);
      if (match && ours(w)) return w;
    }
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(d_, w, &root, &parent, &children, &n)) return 0;
    Window found = 0;
    for (unsigned i = 0; i < n && !found; ++i) found = find(children[i]);
    if (children) XFree(children);
    return found;
  }

  Display* d_;
  pid_t pid_;
  Atom pid_atom_ = 0;
  Window window_ = 0;
};

struct Playing {
  bool ok = false;
  double share = 0;        // of one core while playing, start-up excluded
  double whole_share = 0;  // the whole run
  double whole_wall = 0;
  double wall = 0;
  double peak_mb = 0, file_mb = 0, anon_mb = 0;
  std::vector<std::pair<std::string, double>> wakeups;  // per thread, in the order started
  std::vector<double> thread_ms;                        // CPU per minute, in the same order
  bool sdl_audio = false;                               // SDL's audio thread was seen
};

constexpr double kWarmUp = 2.0;

// Plays for `seconds` after kWarmUp seconds of start-up, then ends the program with SIGTERM.
Playing measure_playing(const std::string& program, const std::vector<std::string>& options,
                        const Env& env, double seconds, const std::string& tag) {
  Sandbox box(tag);
  Env all = box.env();
  all.insert(all.end(), env.begin(), env.end());
  std::vector<std::string> args = {program, box.registry()};
  args.insert(args.end(), options.begin(), options.end());
  Playing p;
  auto t0 = Clock::now();
  pid_t pid = spawn(args, all);
  std::this_thread::sleep_for(std::chrono::duration<double>(kWarmUp));
  const double cpu_from = proc_cpu_seconds(pid);
  const auto switches_from = thread_switches(pid);
  const auto from = Clock::now();
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  const double cpu_to = proc_cpu_seconds(pid);
  const auto switches_to = thread_switches(pid);
  const std::string status = read_text("/proc/" + std::to_string(pid) + "/status");
  p.wall = seconds_since(from);
  ::kill(pid, SIGTERM);
  int exit_status = 0;
  rusage usage{};
  ::wait4(pid, &exit_status, 0, &usage);
  p.whole_wall = seconds_since(t0);
  if (!WIFEXITED(exit_status) || WEXITSTATUS(exit_status) != 0 || cpu_from < 0 || cpu_to < 0) {
    std::fprintf(stderr, "program_cpu: the %s playing run did not end with 0 (status %d)\n",
                 tag.c_str(), exit_status);
    return p;
  }
  p.ok = true;
  p.share = (cpu_to - cpu_from) / p.wall;
  // The same from the threads' own counts, to the nanosecond, when the kernel keeps them.
  double threads_cpu = 0;
  bool counted = false;
  p.whole_share = cpu_seconds(usage) / p.whole_wall;
  p.peak_mb = static_cast<double>(usage.ru_maxrss) / 1024.0;
  p.file_mb = status_mb(status, "RssFile");
  p.anon_mb = status_mb(status, "RssAnon");
  int index = 0;
  for (const auto& [tid, c] : switches_to) {
    auto before = switches_from.find(tid);
    const long n = c.switches - (before == switches_from.end() ? 0 : before->second.switches);
    p.wakeups.emplace_back(std::to_string(++index) + " " + c.name, static_cast<double>(n) / p.wall);
    const double cpu =
        c.cpu_seconds - (before == switches_from.end() ? 0 : before->second.cpu_seconds);
    p.thread_ms.push_back(cpu / p.wall * 60e3);
    threads_cpu += cpu;
    counted = counted || c.cpu_seconds > 0;
    if (c.name.rfind("SDLAudio", 0) == 0) p.sdl_audio = true;
  }
  if (counted) p.share = threads_cpu / p.wall;
  return p;
}

void print_playing(const char* what, const Playing& p) {
  std::printf("playing 4/4 at 120 BPM, %s, real time, %.1f s after %.0f s of start-up:\n", what,
              p.wall, kWarmUp);
  std::printf("  CPU time per minute      %8.1f ms = %.3f %% of one core (aim: below 0.3 %%)%s\n",
              p.share * 60e3, p.share * 100, p.share * 100 < 0.3 ? "" : "  ** over the aim **");
  std::printf(
      "  whole run, start-up and shutdown included (%.1f s): %.1f ms per minute = %.3f %%\n",
      p.whole_wall, p.whole_share * 60e3, p.whole_share * 100);
  std::printf(
      "  resident memory          %8.1f MB at the peak, %.1f MB file-backed + %.1f MB "
      "anonymous at the end\n",
      p.peak_mb, p.file_mb, p.anon_mb);
  std::printf("  wake-ups per second, by thread (in the order started):");
  double total = 0;
  for (const auto& [name, rate] : p.wakeups) {
    std::printf(" [%s] %.1f", name.c_str(), rate);
    total += rate;
  }
  std::printf("; all %.1f\n", total);
  if (p.thread_ms.size() == p.wakeups.size()) {
    std::printf("  CPU per minute, by thread:");
    for (std::size_t i = 0; i < p.thread_ms.size(); ++i)
      std::printf(" [%s] %.1f ms", p.wakeups[i].first.c_str(), p.thread_ms[i]);
    std::printf("\n");
  }
}

// Start to the first frame of a windowed run: the window shows its first pixel.
std::optional<double> windowed_first_frame(const std::string& program, const Servers& servers) {
  Sandbox box("window_start");
  Env env = box.env();
  const Env s = servers.env();
  env.insert(env.end(), s.begin(), s.end());
  const auto t0 = Clock::now();
  pid_t pid = spawn({program, box.registry(), "--zoom=2", "--audio=sdl"}, env);
  WindowWatch watch(servers.display(), pid);
  if (!watch.ok()) {
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    return std::nullopt;
  }
  std::optional<double> frame;
  while (!frame && seconds_since(t0) < 10) {
    if (watch.drawn()) frame = seconds_since(t0);
    if (::waitpid(pid, nullptr, WNOHANG) == pid) return frame;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  ::kill(pid, SIGTERM);
  ::waitpid(pid, nullptr, 0);
  return frame;
}

double ratio(double a, double b) {
  return b > 0 ? a / b : 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string program = (fs::path(argv[0]).parent_path() / "metronome").string();
  double seconds = 60;
  int runs = 5;
  bool windowed = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--program" && i + 1 < argc) {
      program = argv[++i];
    } else if (a == "--seconds" && i + 1 < argc) {
      seconds = std::atof(argv[++i]);
    } else if (a == "--runs" && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else if (a == "--windowed") {
      windowed = true;
    } else {
      std::fprintf(stderr,
                   "usage: program_cpu [--program PATH] [--seconds S] [--runs N] [--windowed]\n");
      return 2;
    }
  }
  if (seconds <= 0 || !fs::exists(program)) {
    std::fprintf(stderr, "program_cpu: no program at %s, or no time to measure\n", program.c_str());
    return 2;
  }
  program = fs::absolute(program).string();

  // Start-up: best of N against the same binary's --version.
  double best_version = 1e9, best_frame = 1e9, version_mb = 0;
  for (int r = 0; r < runs; ++r) {
    Sandbox box("start" + std::to_string(r));
    auto t0 = Clock::now();
    pid_t pid = spawn({program, "--version"}, box.env());
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    best_version = std::min(best_version, seconds_since(t0));
    version_mb = static_cast<double>(usage.ru_maxrss) / 1024.0;

    const fs::path shot = box.dir / "first.png";
    std::ofstream(box.dir / "script.txt") << "screenshot " << shot.string() << "\nquit\n";
    t0 = Clock::now();
    pid = spawn(
        {program, box.registry(), "--audio=null", "--script=" + (box.dir / "script.txt").string()},
        box.env());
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
  const Playing headless =
      measure_playing(program, {"--headless", "--audio=null"}, {}, seconds, "play");
  if (!headless.ok) return 1;

  std::printf("program: %s\n", program.c_str());
  print_playing("headless", headless);
  std::printf("  peak resident memory     %8.1f MB (aim: below 20 MB; --version: %.1f MB)%s\n",
              headless.peak_mb, version_mb, headless.peak_mb < 20 ? "" : "  ** over the aim **");
  std::printf("start to the first painted frame, best of %d:\n", runs);
  std::printf(
      "  first frame              %8.1f ms = %6.2f x the same binary's --version "
      "(%.1f ms) (aim: below 150 ms)%s\n",
      best_frame * 1e3, best_frame / best_version, best_version * 1e3,
      best_frame * 1e3 < 150 ? "" : "  ** over the aim **");
  if (!windowed) return 0;

  Servers servers;
  if (std::string why = servers.start(); !why.empty()) {
    std::printf("windowed: skipped: %s\n", why.c_str());
    return 0;
  }
  double best_window = 1e9;
  for (int r = 0; r < runs; ++r) {
    const std::optional<double> f = windowed_first_frame(program, servers);
    if (!f) {
      std::printf("windowed: skipped: the window showed nothing within 10 s\n");
      return 1;
    }
    best_window = std::min(best_window, *f);
  }
  const Playing window =
      measure_playing(program, {"--zoom=2", "--audio=sdl"}, servers.env(), seconds, "window");
  if (!window.ok) return 1;
  print_playing("in a window (Xvfb, zoom 2, SDL sound to a PulseAudio null sink)", window);
  if (!window.sdl_audio)
    std::printf("  ** no SDL audio thread was seen: the sound was silent **\n");
  std::printf("  peak resident memory     %8.1f MB (aim: below 30 MB)%s\n", window.peak_mb,
              window.peak_mb < 30 ? "" : "  ** over the aim **");
  std::printf("  first frame in the window, best of %d: %.1f ms (aim: within 70 ms)%s\n", runs,
              best_window * 1e3, best_window * 1e3 <= 70 ? "" : "  ** over the aim **");
  std::printf("windowed as a ratio to headless / to --version:\n");
  std::printf("  CPU per minute playing   %6.2f x headless\n", ratio(window.share, headless.share));
  std::printf("  peak resident memory     %6.2f x headless, %6.2f x --version\n",
              ratio(window.peak_mb, headless.peak_mb), ratio(window.peak_mb, version_mb));
  std::printf("  file-backed resident     %6.2f x headless\n",
              ratio(window.file_mb, headless.file_mb));
  std::printf("  anonymous resident       %6.2f x headless\n",
              ratio(window.anon_mb, headless.anon_mb));
  double wake_h = 0, wake_w = 0;
  for (const auto& w : headless.wakeups) wake_h += w.second;
  for (const auto& w : window.wakeups) wake_w += w.second;
  std::printf("  wake-ups per second      %6.2f x headless\n", ratio(wake_w, wake_h));
  std::printf("  first frame              %6.2f x headless, %6.2f x --version\n",
              ratio(best_window, best_frame), ratio(best_window, best_version));
  return 0;
}
