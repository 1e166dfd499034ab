// The SDL2 backend: real sound. SDL's audio callback consumes the written buffers in order,
// applies the level and fills what is missing (no buffer queued) with silence. The format is
// handed to SDL as it is; SDL converts when the hardware wants another one.
//
// SDL's own device exists only while ours consumes: a paused SDL2 device still runs its thread,
// feeding silence to the sound server dozens of times a second, so pause closes it and restart
// opens a new one (a couple of milliseconds). Closing waits until the sound server has drained
// what it holds (over a second with PulseAudio), so that happens on a thread of its own; no
// callback comes after the device is paused, which is done at once.
//
// SDL's first callback comes within a fraction of a millisecond of the open, often before the
// writer (told of the open only afterwards) has queued its buffers. Silence there would be heard
// as a gap after the first buffer; nothing of the stream plays before that callback returns, so
// it waits a little for the writer instead.
//
// The position counts frames handed to SDL; what is heard is estimated from it, the obtained
// buffer size (sdl_buffer_frames() asks for it) and the callback timing (heard_locked,
// docs/waveout.md).
//
// A device whose sound server went away keeps being called back by SDL, into nothing, and never
// plays again; one that cannot open at a restart plays nothing. From then on ours refuses every
// write (and gives back what is queued), so the player closes it and opens anew.
#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstring>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/audio/callback_clock.h"
#include "platform/audio/waveout_device.h"

namespace platform::waveout {
namespace {

// How long the first callback after an open waits for the writer's buffers, delaying the start of
// the sound: the writer queues them within a millisecond.
constexpr auto kFirstCallbackWait = std::chrono::milliseconds(20);

// SDL's audio subsystem is shared by every device (and may be by the host): counted here.
std::mutex g_sdl_mutex;
int g_sdl_users = 0;
std::atomic<bool> g_lost{false};  // a device went away and none has opened since
// Closes still draining (SDL's close waits for the sound server), finished before the subsystem
// goes and at exit at the latest. Those already done are joined at the next close.
struct Closer {
  std::thread thread;
  std::shared_ptr<std::atomic<bool>> done;
};
struct Closing {
  ~Closing() {
    for (Closer& c : closers) c.thread.join();
  }
  std::vector<Closer> closers;
};
Closing g_closing;

// SDL loads the ALSA library itself, which reports every failed probe (no sound card) on standard
// error. Loaded first here with its error handler silenced, so that a missing device gives our
// one-line warning and nothing else.
void ignore_alsa_error(const char*, int, const char*, int, const char*, ...) {}

void quiet_alsa() {
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
  if (!alsa) return;
  auto set_handler = reinterpret_cast<int (*)(Handler)>(dlsym(alsa, "snd_lib_error_set_handler"));
  if (set_handler) set_handler(&ignore_alsa_error);
  // Kept loaded: the handler must stay in place for SDL's own use of the library.
}

// A use of the subsystem taken by warm_up_sdl(), handed to the first device that starts.
bool g_warm = false;

bool acquire_sdl_audio() {
  static std::once_flag quieted;
  std::call_once(quieted, quiet_alsa);
  std::lock_guard lock(g_sdl_mutex);
  if (g_warm) {
    g_warm = false;
    return true;
  }
  if (g_sdl_users == 0 && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  ++g_sdl_users;
  return true;
}

// `id` is paused: no callback comes any more.
void close_in_background(SDL_AudioDeviceID id) {
  std::lock_guard lock(g_sdl_mutex);
  std::vector<Closer>& closers = g_closing.closers;
  closers.erase(std::remove_if(closers.begin(), closers.end(),
                               [](Closer& c) {
                                 if (!*c.done) return false;
                                 c.thread.join();
                                 return true;
                               }),
                closers.end());
  auto done = std::make_shared<std::atomic<bool>>(false);
  closers.push_back(Closer{std::thread([id, done] {
                             SDL_CloseAudioDevice(id);
                             *done = true;
                           }),
                           done});
}

void release_sdl_audio() {
  std::unique_lock lock(g_sdl_mutex);
  // The last user waits for the closes, without the lock: a device may open meanwhile.
  while (g_sdl_users == 1 && !g_closing.closers.empty()) {
    std::vector<Closer> closing;
    closing.swap(g_closing.closers);
    lock.unlock();
    for (Closer& c : closing) c.thread.join();
    lock.lock();
  }
  if (--g_sdl_users > 0) return;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  // SDL keeps some of its own state until SDL_Quit; when no other part of SDL is in use (the
  // host's window), release it all.
  if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
}

class SdlDevice final : public Device {
 public:
  using Device::Device;
  ~SdlDevice() override { stop(); }

  bool start() override {
    if (!acquire_sdl_audio()) return false;
    std::lock_guard lock(sdl_mutex_);
    if (!open_locked()) {
      release_sdl_audio();
      return false;
    }
    started_ = true;
    return true;
  }

  void stop() override {
    {
      std::lock_guard lock(mutex_);
      awaiting_writer_ = false;
    }
    written_.notify_all();
    {
      std::lock_guard lock(sdl_mutex_);
      if (!started_) return;
      started_ = false;
      close_locked();
    }
    release_sdl_audio();
  }

  // A write, pause or restart: the first callback may be waiting for it, and SDL's device follows
  // ours.
  void changed() override {
    written_.notify_all();
    std::lock_guard lock(sdl_mutex_);
    if (started_) follow_locked();
  }

 private:
  bool open_locked() {
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(format().samples_per_second);
    want.format = format().bits_per_sample == 8 ? AUDIO_U8 : AUDIO_S16LSB;
    want.channels = static_cast<Uint8>(format().channels);
    want.samples = static_cast<Uint16>(sdl_buffer_frames(format().samples_per_second));
    want.callback = &SdlDevice::callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) return false;
    callback_device_ = device_;
    g_lost = false;
    silence_ = have.silence;
    note_obtained(have);
    SDL_PauseAudioDevice(device_, 0);
    return true;
  }

  void close_locked() {
    if (device_ == 0) return;
    SDL_PauseAudioDevice(device_, 1);  // waits for a callback in progress
    close_in_background(device_);
    device_ = 0;
  }

  // An open SDL device is playing already: pausing it again here would wait for a callback in
  // progress, which may be waiting for this very write.
  void follow_locked() {
    if (paused()) {
      close_locked();
      return;
    }
    // A sound server gone meanwhile: nothing would play or come back.
    if (device_ == 0 && !open_locked()) note_lost(true);
  }

  static void callback(void* self, Uint8* stream, int len) {
    auto* d = static_cast<SdlDevice*>(self);
    if (SDL_GetAudioDeviceStatus(d->callback_device_) == SDL_AUDIO_STOPPED) d->note_lost(false);
    d->note_callback();
    std::size_t align = d->format().block_align;
    std::size_t frames = static_cast<std::size_t>(len) / align;
    std::size_t n = d->render(stream, frames);
    n += d->await_writer(stream + n * align, frames - n);
    std::memset(stream + n * align, d->silence_, static_cast<std::size_t>(len) - n * align);
  }

  // In the first callback after an open, when the queue ran dry before `frames`: renders what
  // the writer queues within kFirstCallbackWait, until `frames` are there or the device is paused
  // or stopped. Returns the frames rendered.
  std::size_t await_writer(std::uint8_t* out, std::size_t frames) {
    const auto until = std::chrono::steady_clock::now() + kFirstCallbackWait;
    std::size_t done = 0;
    std::unique_lock lock(mutex_);
    while (awaiting_writer_ && !paused_ && done < frames) {
      if (queued_frames_locked(nullptr) == 0) {
        if (written_.wait_until(lock, until) == std::cv_status::timeout) break;
        continue;
      }
      lock.unlock();
      done += render(out + done * format().block_align, frames - done);
      lock.lock();
    }
    awaiting_writer_ = false;
    return done;
  }

  // The sound card's time: real even when the platform clock is virtual.
  static std::int64_t steady_us() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }

  // What stays between a callback and the speaker: the buffer the callback fills and, behind
  // it, what the sound server holds when the callback comes. SDL asks PulseAudio for a target
  // length of one buffer and calls back when the server requests more, once its minimum request
  // r is free (by the server's rule a quarter of the target, at most 20 ms). How the server
  // splits the target between the stream and the sink SDL does not let us ask, so the figure is
  // the one measured on a null sink at 4096 and 8192 frames (docs/waveout.md): half the buffer,
  // a request and 4 ms. ALSA gets two periods of one buffer each and SDL calls back when one is
  // free, so one buffer stays there; the dummy and disk drivers take the buffer at once.
  void note_obtained(const SDL_AudioSpec& have) {
    const char* driver = SDL_GetCurrentAudioDriver();
    const std::string_view name = driver ? driver : "";
    const std::int64_t buffer = have.samples;
    std::int64_t held = buffer;
    if (name == "dummy" || name == "disk") {
      held = 0;
    } else if (name == "pulseaudio") {
      const std::int64_t request = std::min<std::int64_t>(buffer / 4, have.freq / 50);
      held = buffer / 2 + request + have.freq / 250;
    }
    std::lock_guard lock(mutex_);
    server_frames_ = held;
    clock_.clear();
    awaiting_writer_ = true;
  }

  bool accept_locked(const WaveHeader&) override { return !lost_; }

  // `give_back`: return the queued buffers, which no callback will consume.
  void note_lost(bool give_back) {
    std::lock_guard lock(mutex_);
    lost_ = true;
    g_lost = true;
    if (give_back) return_all_locked();
  }

  void note_callback() {
    std::lock_guard lock(mutex_);
    clock_.note(steady_us(), position_, format().samples_per_second);
  }

  // The callbacks' clock, less what the server still holds, up to what was handed over (a
  // device that stopped calling back has played everything out). A late callback must not
  // take back what was already said to be heard.
  std::uint64_t heard_locked() const override {
    if (heard_floor_ > position_) heard_floor_ = 0;  // reset since
    // No callback since SDL's device opened, or none since a reset: nothing is on the way
    // (what an earlier one took has been played out).
    if (!clock_.known(position_)) return heard_floor_ = position_;
    const std::int64_t at =
        clock_.frame_at(steady_us(), format().samples_per_second) - server_frames_;
    const auto estimate = static_cast<std::uint64_t>(
        std::clamp<std::int64_t>(at, 0, static_cast<std::int64_t>(position_)));
    heard_floor_ = std::max(heard_floor_, estimate);
    return heard_floor_;
  }

  // Taken without the device lock: SDL's callback holds SDL's lock while it renders.
  std::mutex sdl_mutex_;
  bool started_ = false;
  SDL_AudioDeviceID device_ = 0;                       // 0 while paused
  std::atomic<SDL_AudioDeviceID> callback_device_{0};  // device_ as its callback sees it
  Uint8 silence_ = 0;
  // Under the device lock.
  std::int64_t server_frames_ = 0;
  CallbackClock clock_;
  mutable std::uint64_t heard_floor_ = 0;
  bool lost_ = false;
  bool awaiting_writer_ = false;  // no callback yet since SDL's device opened
  std::condition_variable written_;
};

}  // namespace

void warm_up_sdl() {
  if (!acquire_sdl_audio()) return;
  std::lock_guard lock(g_sdl_mutex);
  if (g_warm) {
    --g_sdl_users;  // warm already: never the last use, so the subsystem stays
  } else {
    g_warm = true;
  }
}

std::uint32_t sdl_buffer_frames(std::uint32_t rate) {
  std::uint32_t frames = 256;
  while (frames * 2 <= rate / 5) frames *= 2;
  return frames;
}

bool sdl_device_lost() {
  return g_lost;
}

std::unique_ptr<Device> make_sdl_device(const WaveFormat& f, ThreadId notify,
                                        std::uintptr_t instance) {
  return std::make_unique<SdlDevice>(f, notify, instance);
}

}  // namespace platform::waveout
