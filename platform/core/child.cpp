/*
 * Starts child processes with posix_spawn and polls them with non-blocking waits until each has
 * ended or been killed at its deadline. The batch loop alternates two steps: fill the free slots
 * from the list, then go over the running children once. Each running entry keeps the index of its
 * run, so results land in input order whatever order the children end in. Nothing is shared
 * between calls except the process's own environment, which is read at every start.
 */
#include "platform/core/child.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

extern char** environ;

namespace platform {

namespace {

// The comparison includes the "=", so a change to PATH drops "PATH=/bin" but keeps "PATHS=x".
std::vector<std::string> merged_environment(
    const std::vector<std::pair<std::string, std::string>>& changes) {
  std::vector<std::string> out;
  for (char** e = environ; e && *e; ++e) {
    const std::string entry(*e);
    bool replaced = false;
    for (const auto& [name, value] : changes)
      replaced = replaced || entry.compare(0, name.size() + 1, name + "=") == 0;
    if (!replaced) out.push_back(entry);
  }
  for (const auto& [name, value] : changes) out.push_back(name + "=" + value);
  return out;
}

pid_t start(const ChildRun& run, ChildResult& result) {
  if (run.argv.empty()) {
    result.error = "no program";
    return -1;
  }
  // These copies own the characters that argv and envp point into, so they must stay alive and
  // unchanged until the spawn returns.
  std::vector<std::string> args = run.argv, env = merged_environment(run.env);
  std::vector<char*> argv, envp;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!run.output_path.empty()) {
    posix_spawn_file_actions_addopen(&actions, 1, run.output_path.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Must follow the open: descriptor 2 then shares the file and its offset with 1, so neither
    // stream overwrites the other.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
  }
  pid_t pid = -1;
  // The error comes back as the return value, not in errno. The path is used as given, without a
  // PATH search.
  const int rc = posix_spawn(&pid, args[0].c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    result.error = std::strerror(rc);
    return -1;
  }
  result.started = true;
  return pid;
}

void record(int wstatus, ChildResult& result) {
  if (WIFEXITED(wstatus)) result.status = WEXITSTATUS(wstatus);
  if (WIFSIGNALED(wstatus)) result.signal = WTERMSIG(wstatus);
}

}  // namespace

std::vector<ChildResult> run_children(const std::vector<ChildRun>& runs, int parallel,
                                      int timeout_ms) {
  using Clock = std::chrono::steady_clock;
  struct Running {
    std::size_t index;
    pid_t pid;
    Clock::time_point deadline;
  };
  std::vector<ChildResult> results(runs.size());
  std::vector<Running> running;
  std::size_t next = 0;
  if (parallel < 1) parallel = 1;
  while (next < runs.size() || !running.empty()) {
    // A run that fails to start takes no slot, so the next one is tried at once.
    while (next < runs.size() && static_cast<int>(running.size()) < parallel) {
      const pid_t pid = start(runs[next], results[next]);
      if (pid > 0)
        running.push_back({next, pid, Clock::now() + std::chrono::milliseconds(timeout_ms)});
      ++next;
    }
    bool reaped = false;
    for (auto it = running.begin(); it != running.end();) {
      int wstatus = 0;
      const pid_t done = waitpid(it->pid, &wstatus, WNOHANG);
      if (done == 0 && Clock::now() >= it->deadline) {
        kill(it->pid, SIGKILL);
        waitpid(it->pid, &wstatus, 0);
        results[it->index].timed_out = true;
        record(wstatus, results[it->index]);
        // The child may have exited by itself between the poll and the kill; a timed-out run still
        // reports -1.
        results[it->index].status = -1;
      } else if (done == 0) {
        ++it;
        continue;
      } else if (done == it->pid) {
        record(wstatus, results[it->index]);
      } else {
        results[it->index].error = std::strerror(errno);
      }
      it = running.erase(it);
      reaped = true;
    }
    // A child's end has no descriptor to wait on here; a short pause keeps the polling cheap.
    if (!reaped && !running.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return results;
}

std::string make_temp_folder(const std::string& prefix) {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/" + prefix + "XXXXXX";
  if (!mkdtemp(pattern.data())) return {};
  return pattern;
}

}  // namespace platform
