// The roles of the audio chain: a Provider hands out blocks, a Consumer takes them, a Processor
// is both. A chain runs in one direction at a time:
//
//   pull: the sink calls pull(frames) -> its provider's get_data(frames); a processor pulls from
//         its own provider, turns the block with process() and returns the result;
//   push: the source calls push(block) -> its consumer's on_data(block); a processor turns the
//         block and pushes the result on.
//
// Locking. Each consumer's `mutex` (recursive) guards its `provider` link, the provider's
// `consumer` link towards it, and every delivery into it. attach() sets and clears both links
// together under that mutex. Pull takes locks downstream first (the sink holds its own mutex
// while it pulls, each processor takes its own in get_data); push takes them upstream first (a
// processor holds its own while the downstream consumer's is taken).
//
// Lifecycle: construct the stages, link them from the source end (source.attach(&middle),
// middle.attach(&sink)), start the sink; at shutdown stop the sink, detach with attach(nullptr),
// then destroy the stages. Neither destructor detaches, and a stage is never destroyed while
// another thread may still call into it.
#pragma once

#include <atomic>

#include "foundation/liba/mutex.h"

namespace audio {

template <class T>
class Consumer;

template <class T>
class Provider {
 public:
  Provider() = default;
  Provider(const Provider&) = delete;
  Provider& operator=(const Provider&) = delete;

  // Does not detach: the owner detaches first.
  virtual ~Provider() = default;

  // Hands out a block of up to `frames` frames; an empty block means nothing to give now.
  // In pull mode it runs on the puller's thread with every downstream consumer's mutex held.
  virtual T get_data(int frames) = 0;

  // Links this provider to `c`, after unlinking the consumer attached now (under that consumer's
  // mutex, which waits for a delivery into it to finish). attach(nullptr) detaches. A provider
  // that `c` was attached to before is not told: the caller detaches `c` there first.
  void attach(Consumer<T>* c) {
    if (Consumer<T>* old = consumer.load(std::memory_order_acquire)) {
      liba::ScopedLock lock(old->mutex);
      old->provider.store(nullptr, std::memory_order_release);
      consumer.store(nullptr, std::memory_order_release);
    }
    if (c) {
      liba::ScopedLock lock(c->mutex);
      c->provider.store(this, std::memory_order_release);
      consumer.store(c, std::memory_order_release);
    }
  }

  // Delivers `block` to the attached consumer's on_data under that consumer's mutex; dropped
  // when nothing is attached.
  void push(const T& block) {
    Consumer<T>* c = consumer.load(std::memory_order_acquire);
    if (!c) return;
    liba::ScopedLock lock(c->mutex);
    // Read again under the lock: a detach may have come first.
    if (Consumer<T>* now = consumer.load(std::memory_order_acquire)) now->on_data(block);
  }

  Consumer<T>* attached_consumer() const { return consumer.load(std::memory_order_acquire); }

 private:
  friend class Consumer<T>;
  // Written only under the attached consumer's mutex; atomic so that push's first look needs
  // no lock.
  std::atomic<Consumer<T>*> consumer{nullptr};
};

template <class T>
class Consumer {
 public:
  Consumer() = default;
  Consumer(const Consumer&) = delete;
  Consumer& operator=(const Consumer&) = delete;

  // A pushed block, delivered with `mutex` held. The base version ignores it.
  virtual void on_data(const T&) {}

  // Locks and unlocks `mutex` once, so that a delivery under way on another thread finishes
  // first. Does not detach.
  virtual ~Consumer() {
    mutex.lock();
    mutex.unlock();
  }

  // The provider's get_data(frames), or the empty block (format fields 0) when none is attached.
  // Takes no lock: the caller holds `mutex` when other threads may change the links.
  T pull(int frames) {
    Provider<T>* p = provider.load(std::memory_order_acquire);
    return p ? p->get_data(frames) : T{};
  }

  Provider<T>* attached_provider() const { return provider.load(std::memory_order_acquire); }

 protected:
  liba::Mutex mutex;

 private:
  friend class Provider<T>;
  std::atomic<Provider<T>*> provider{nullptr};  // written only under `mutex`, by attach
};

// Takes T blocks, hands out U blocks. Both directions run process() under the processor's own
// (consumer-side) mutex.
template <class T, class U>
class Processor : public Consumer<T>, public Provider<U> {
 public:
  // Push: turns the block and pushes the result on, holding the own mutex meanwhile.
  void on_data(const T& block) override {
    liba::ScopedLock lock(this->mutex);
    const U out = process(block);
    this->push(out);
  }

  ~Processor() override = default;

  // One input block in, one output block out. Called with the own mutex held.
  virtual U process(const T& block) = 0;

  // Pull: pulls `frames` frames from the own provider and returns them turned, holding the own
  // mutex meanwhile.
  U get_data(int frames) override {
    liba::ScopedLock lock(this->mutex);
    U out;
    {
      const T in = this->pull(frames);
      out = process(in);
    }  // the input is released before the lock
    return out;
  }
};

}  // namespace audio
