// The SDL2 backend: real sound. SDL's audio callback consumes the written buffers in order,
// applies the level and fills what is missing (no buffer queued, paused) with silence. The
// format is handed to SDL as it is; SDL converts when the hardware wants another one.
//
// The position counts frames handed to SDL, which runs ahead of what is heard by SDL's own
// buffer (1024 frames).
#include <SDL.h>
#include <dlfcn.h>

#include <cstdarg>
#include <cstring>
#include <mutex>

#include "platform/audio/waveout_device.h"

namespace platform::waveout {
namespace {

// SDL's audio subsystem is shared by every device (and may be by the host): counted here.
std::mutex g_sdl_mutex;
int g_sdl_users = 0;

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

bool acquire_sdl_audio() {
  static std::once_flag quieted;
  std::call_once(quieted, quiet_alsa);
  std::lock_guard lock(g_sdl_mutex);
  if (g_sdl_users == 0 && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  ++g_sdl_users;
  return true;
}

void release_sdl_audio() {
  std::lock_guard lock(g_sdl_mutex);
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
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(format().samples_per_second);
    want.format = format().bits_per_sample == 8 ? AUDIO_U8 : AUDIO_S16LSB;
    want.channels = static_cast<Uint8>(format().channels);
    want.samples = 1024;
    want.callback = &SdlDevice::callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) {
      release_sdl_audio();
      return false;
    }
    silence_ = have.silence;
    SDL_PauseAudioDevice(device_, 0);
    return true;
  }

  void stop() override {
    if (device_ == 0) return;
    SDL_CloseAudioDevice(device_);  // waits for a callback in progress
    device_ = 0;
    release_sdl_audio();
  }

 private:
  static void callback(void* self, Uint8* stream, int len) {
    auto* d = static_cast<SdlDevice*>(self);
    std::size_t align = d->format().block_align;
    std::size_t frames = static_cast<std::size_t>(len) / align;
    std::size_t n = d->render(stream, frames);
    std::memset(stream + n * align, d->silence_, static_cast<std::size_t>(len) - n * align);
  }

  SDL_AudioDeviceID device_ = 0;
  Uint8 silence_ = 0;
};

}  // namespace

std::unique_ptr<Device> make_sdl_device(const WaveFormat& f, ThreadId notify,
                                        std::uintptr_t instance) {
  return std::make_unique<SdlDevice>(f, notify, instance);
}

}  // namespace platform::waveout
