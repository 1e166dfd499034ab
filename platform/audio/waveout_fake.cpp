// The hand-driven fake device for tests.
#include "platform/audio/waveout_fake.h"

#include <mutex>

#include "platform/audio/waveout_device.h"

namespace platform {

// Locks, in this order when nested: `current_mutex`, a device's own lock, `mutex`.
struct WaveOutFake::State : waveout::FakeFactory, std::enable_shared_from_this<WaveOutFake::State> {
  // Held for the whole of a call into `current`, and needed by the device's stop(), which its
  // destructor runs, so a device can't be destroyed while the test is playing or querying it.
  std::mutex current_mutex;
  // Not owned: start() sets it and stop() clears it.
  waveout::Device* current = nullptr;  // under current_mutex

  // Guards the members below. The device's hooks take it while the device lock is held, so calling
  // into a device with it held could deadlock.
  mutable std::mutex mutex;
  std::vector<Record> records;
  std::vector<std::uint8_t> played;
  int fail_opens = 0;
  int refuse_writes = 0;
  WaveFormat last_format;

  std::unique_ptr<waveout::Device> make(const WaveFormat& f, ThreadId notify,
                                        std::uintptr_t instance) override;
};

namespace {

using Op = waveout::Device::Op;

// Has no playing thread: buffers are consumed only when WaveOutFake calls render().
class FakeDevice final : public waveout::Device {
 public:
  FakeDevice(std::shared_ptr<WaveOutFake::State> s, const WaveFormat& f, ThreadId notify,
             std::uintptr_t instance)
      : Device(f, notify, instance), state_(std::move(s)) {}
  // Clears `current` before the object goes. After a failed start() this changes nothing, since
  // the device never became current.
  ~FakeDevice() override { stop(); }

  bool start() override {
    {
      std::lock_guard lock(state_->mutex);
      // Recorded before the fault is checked, so failed opens also count as Call::open and also
      // set `last_format`.
      state_->records.push_back({WaveOutFake::Call::open, format(), 0, 0, 0});
      state_->last_format = format();
      if (state_->fail_opens > 0) {
        --state_->fail_opens;
        return false;
      }
    }
    // `mutex` is already released here; taking `current_mutex` inside it would reverse the lock
    // order.
    std::lock_guard lock(state_->current_mutex);
    state_->current = this;
    return true;
  }

  void stop() override {
    std::lock_guard lock(state_->current_mutex);
    // A later open may have replaced this device as current, and closing the older one must leave
    // the newer in place.
    if (state_->current == this) state_->current = nullptr;
  }

  bool accept_locked(const WaveHeader&) override {
    std::lock_guard lock(state_->mutex);
    if (state_->refuse_writes > 0) {
      --state_->refuse_writes;
      return false;
    }
    return true;
  }

  void noted_locked(Op op, std::uint32_t value, std::size_t queued) override {
    // Indexed by Op, so the order must match that enum. A plain cast would be off by one, because
    // Call starts with `open`: Op::write is 0, Call::write is 1.
    static constexpr WaveOutFake::Call kCalls[] = {
        WaveOutFake::Call::write, WaveOutFake::Call::pause, WaveOutFake::Call::restart,
        WaveOutFake::Call::reset, WaveOutFake::Call::close, WaveOutFake::Call::set_volume};
    WaveOutFake::Record r{kCalls[static_cast<int>(op)], format(), 0, 0, queued};
    if (op == Op::write) r.bytes = value;
    if (op == Op::set_volume) r.level = value;
    std::lock_guard lock(state_->mutex);
    state_->records.push_back(r);
  }

 private:
  std::shared_ptr<WaveOutFake::State> state_;
};

}  // namespace

std::unique_ptr<waveout::Device> WaveOutFake::State::make(const WaveFormat& f, ThreadId notify,
                                                          std::uintptr_t instance) {
  // The device keeps the state alive: it may outlive the fake in the registry.
  return std::make_unique<FakeDevice>(shared_from_this(), f, notify, instance);
}

// The state must be owned by a shared_ptr before the hook is installed, because make() uses
// shared_from_this().
WaveOutFake::WaveOutFake() : state_(std::make_shared<State>()) {
  waveout::install_fake(state_.get());
}

WaveOutFake::~WaveOutFake() {
  waveout::install_fake(nullptr);
}

void WaveOutFake::fail_opens(int n) {
  std::lock_guard lock(state_->mutex);
  // Replaces what is left of an earlier count rather than adding to it; 0 cancels the fault.
  state_->fail_opens = n;
}

void WaveOutFake::refuse_writes(int n) {
  std::lock_guard lock(state_->mutex);
  state_->refuse_writes = n;
}

std::size_t WaveOutFake::play_frames(std::size_t frames) {
  std::lock_guard lock(state_->current_mutex);
  waveout::Device* d = state_->current;
  if (!d) return 0;
  std::vector<std::uint8_t> out(frames * d->format().block_align);
  std::size_t n = d->render(out.data(), frames);
  std::lock_guard lock2(state_->mutex);
  // Keeps only what render() filled. With 4-byte frames, asking for 100 allocates 400 bytes; if 60
  // were queued, 240 are kept.
  state_->played.insert(state_->played.end(), out.begin(),
                        out.begin() + static_cast<std::ptrdiff_t>(n * d->format().block_align));
  return n;
}

int WaveOutFake::finish_buffers(int n) {
  std::lock_guard lock(state_->current_mutex);
  waveout::Device* d = state_->current;
  if (!d) return 0;
  std::size_t finished = 0;
  // The pause test ends the loop: a paused device renders nothing, so `finished` would never grow.
  while (finished < static_cast<std::size_t>(n) && d->queued() > 0 && !d->paused()) {
    // Counts only what is left of the front buffer, so one partly played by play_frames() is
    // finished, not replayed.
    std::size_t frames = static_cast<std::size_t>(d->front_frames());
    std::vector<std::uint8_t> out(frames * d->format().block_align);
    std::size_t got = d->render(out.data(), frames, &finished);
    // Released at the end of each round, before the loop condition calls the device again.
    std::lock_guard lock2(state_->mutex);
    state_->played.insert(state_->played.end(), out.begin(),
                          out.begin() + static_cast<std::ptrdiff_t>(got * d->format().block_align));
  }
  return static_cast<int>(finished);
}

std::vector<WaveOutFake::Record> WaveOutFake::records() const {
  std::lock_guard lock(state_->mutex);
  return state_->records;
}

int WaveOutFake::count(Call c) const {
  std::lock_guard lock(state_->mutex);
  int n = 0;
  for (const Record& r : state_->records) n += r.call == c;
  return n;
}

bool WaveOutFake::is_open() const {
  std::lock_guard lock(state_->current_mutex);
  return state_->current != nullptr;
}

WaveOutHandle WaveOutFake::handle() const {
  std::lock_guard lock(state_->current_mutex);
  return state_->current ? state_->current->handle() : 0;
}

// Still answers after the device has closed; before the first open it is a default WaveFormat.
WaveFormat WaveOutFake::format() const {
  std::lock_guard lock(state_->mutex);
  return state_->last_format;
}

std::size_t WaveOutFake::queued() const {
  std::lock_guard lock(state_->current_mutex);
  return state_->current ? state_->current->queued() : 0;
}

bool WaveOutFake::paused() const {
  std::lock_guard lock(state_->current_mutex);
  return state_->current && state_->current->paused();
}

// Gives 0 with no device as well as for a silent one; is_open() tells them apart.
std::uint32_t WaveOutFake::level() const {
  std::lock_guard lock(state_->current_mutex);
  return state_->current ? state_->current->volume() : 0;
}

std::uint64_t WaveOutFake::position() const {
  std::lock_guard lock(state_->current_mutex);
  return state_->current ? state_->current->position() : 0;
}

std::vector<std::uint8_t> WaveOutFake::played() const {
  std::lock_guard lock(state_->mutex);
  return state_->played;
}

}  // namespace platform
