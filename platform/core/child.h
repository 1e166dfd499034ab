// Running other programs: a batch of child processes, a bounded number at a time, each with its
// arguments as given (no shell), its own environment changes and its output in a file.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace platform {

struct ChildRun {
  std::vector<std::string> argv;                         // argv[0] is the program's path
  std::vector<std::pair<std::string, std::string>> env;  // set on top of this process's own
  std::string output_path;  // standard output and error go here; empty: inherited
};

struct ChildResult {
  bool started = false;    // false: `error` says why
  bool timed_out = false;  // killed after the time limit
  int status = -1;         // the exit status; -1 when it did not exit by itself
  int signal = 0;          // the signal that ended it, if any
  std::string error;
};

// Runs every child, at most `parallel` (at least 1) at once, and waits for them all. A child
// still running `timeout_ms` of real time after its start is killed. Results in `runs` order.
std::vector<ChildResult> run_children(const std::vector<ChildRun>& runs, int parallel,
                                      int timeout_ms);

// A new empty folder of our own (mode 0700) under the system's temporary folder; empty on failure.
std::string make_temp_folder(const std::string& prefix);

}  // namespace platform
