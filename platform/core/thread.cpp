/*
 * Starts POSIX threads and keeps a registry from this platform's ids to the kernel and pthread
 * identifiers that the priority and CPU time calls need. create_thread() picks the id, hands it to
 * trampoline() in a heap block and waits until the new thread has entered itself; trampoline()
 * removes the entry once the body returns. A thread started elsewhere is entered on its first
 * current_thread_id(). One mutex guards the registry and stays held while a looked-up entry is in
 * use.
 */
#include "platform/core/thread.h"

#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <future>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace platform {
namespace {

std::atomic<ThreadId> g_next_id{1};
// 0 means that this thread has not registered yet.
thread_local ThreadId t_id = 0;

struct ThreadInfo {
  pid_t tid = 0;  // kernel thread id; 0 until the thread runs
  pthread_t self{};
  int device_priority = 3;
};

std::mutex g_mutex;
std::unordered_map<ThreadId, ThreadInfo>& registry() {
  static auto* map = new std::unordered_map<ThreadId, ThreadInfo>;  // lives until exit
  return *map;
}

void register_self(ThreadId id) {
  t_id = id;
  std::lock_guard lock(g_mutex);
  // setpriority() needs the kernel's thread number, which a pthread_t does not give.
  registry()[id].tid = static_cast<pid_t>(syscall(SYS_gettid));
  registry()[id].self = pthread_self();
}

void unregister_self() {
  std::lock_guard lock(g_mutex);
  registry().erase(t_id);
}

struct StartBlock {
  void (*entry)(void*);
  void* arg;
  ThreadId id;
  std::promise<void> registered;
};

void* trampoline(void* p) {
  // The new thread owns the block and frees it before the body runs; the creator keeps only the
  // future, whose shared state outlives the block.
  std::unique_ptr<StartBlock> block(static_cast<StartBlock*>(p));
  register_self(block->id);
  void (*entry)(void*) = block->entry;
  void* arg = block->arg;
  block->registered.set_value();
  block.reset();
  entry(arg);
  // Done while the thread is still alive, under the mutex thread_cpu_time_us() holds, so that call
  // does not use the pthread_t of a finished body.
  unregister_self();
  return nullptr;
}

}  // namespace

ThreadId current_thread_id() {
  if (t_id == 0) register_self(g_next_id.fetch_add(1));
  return t_id;
}

bool create_thread(void (*entry)(void*), void* arg, NativeThread& out, ThreadId& id) {
  auto* block = new StartBlock{entry, arg, g_next_id.fetch_add(1), {}};
  std::future<void> registered = block->registered.get_future();
  // Stored before the thread exists, so its body may read the id at once.
  id = block->id;
  pthread_t handle;
  if (pthread_create(&handle, nullptr, trampoline, block) != 0) {
    // No thread was started to take ownership, so the block is freed here.
    delete block;
    id = 0;
    return false;
  }
  // Known to the registry before we return, so the creator may set its priority at once.
  registered.wait();
  static_assert(sizeof(pthread_t) <= sizeof(out.handle));
  out.handle = static_cast<std::uint64_t>(handle);
  return true;
}

void join_thread(NativeThread& t) {
  if (t.handle == 0) return;
  pthread_join(static_cast<pthread_t>(t.handle), nullptr);
  t.handle = 0;
}

void detach_thread(NativeThread& t) {
  if (t.handle == 0) return;
  pthread_detach(static_cast<pthread_t>(t.handle));
  t.handle = 0;
}

bool set_thread_priority(ThreadId id, int device_priority) {
  static constexpr int kNice[] = {-10, -5, 0, 5, 10};
  if (device_priority < 1 || device_priority > 5) return false;
  std::lock_guard lock(g_mutex);
  auto it = registry().find(id);
  if (it == registry().end() || it->second.tid == 0) return false;
  // On Linux the nice value belongs to a single thread, so PRIO_PROCESS with a kernel thread id
  // changes just that one. The priority is recorded only after the kernel has accepted it.
  if (setpriority(PRIO_PROCESS, static_cast<id_t>(it->second.tid), kNice[device_priority - 1]) != 0)
    return false;
  it->second.device_priority = device_priority;
  return true;
}

std::int64_t thread_cpu_time_us(ThreadId id) {
  // Compares t_id directly, so asking does not register a thread that has no id yet.
  if (id == t_id && id != 0) {
    rusage u{};
    if (getrusage(RUSAGE_THREAD, &u) != 0) return -1;
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * std::int64_t{1000000} + u.ru_utime.tv_usec +
           u.ru_stime.tv_usec;
  }
  std::lock_guard lock(g_mutex);
  auto it = registry().find(id);
  if (it == registry().end() || it->second.tid == 0) return -1;
  clockid_t clock;
  timespec ts{};
  if (pthread_getcpuclockid(it->second.self, &clock) != 0 || clock_gettime(clock, &ts) != 0)
    return -1;
  return ts.tv_sec * std::int64_t{1000000} + ts.tv_nsec / 1000;
}

int thread_priority(ThreadId id) {
  std::lock_guard lock(g_mutex);
  auto it = registry().find(id);
  return it == registry().end() ? 3 : it->second.device_priority;
}

}  // namespace platform
