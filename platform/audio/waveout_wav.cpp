// The capture backend: plays silently at the format's rate on the platform clock and appends
// what it played (level applied, in order) to a PCM WAV file.
//
// One capture file per path for the whole process: later devices of the same format append to
// it, so a run that closes and reopens the device is captured whole. A device of another format
// goes to a numbered sibling ("out-2.wav"). The header's sizes are rewritten after every
// buffer, so the file is complete whenever a buffer is not being written. Choosing the backend
// again with the same path starts the capture anew.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>

#include "platform/audio/wav_writer.h"
#include "platform/audio/waveout_device.h"

namespace platform::waveout {
namespace {

struct CaptureFile {
  std::FILE* file = nullptr;
  WaveFormat format;
  std::uint32_t data_bytes = 0;

  // False (errno set) when the file cannot be created or its header not written.
  bool create(const std::string& path, const WaveFormat& f) {
    file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    format = f;
    if (update_header()) return true;
    const int error = errno;
    std::fclose(file);
    file = nullptr;
    errno = error;
    return false;
  }

  // A write that fails ends the capture, with one message: the file keeps the header of what
  // was written before, instead of sizes that claim samples it does not hold.
  void append(const std::uint8_t* bytes, std::size_t n, const std::string& path) {
    if (!file) return;
    if (n > kWavMaxDataBytes - data_bytes) n = kWavMaxDataBytes - data_bytes;
    n -= n % format.block_align;
    if (n == 0) return;
    bool ok = std::fseek(file, 0, SEEK_END) == 0 && std::fwrite(bytes, 1, n, file) == n;
    if (ok) {
      data_bytes += static_cast<std::uint32_t>(n);
      ok = update_header();
    }
    if (!ok) {
      std::fprintf(stderr, "wave-out: can't write capture file %s: %s; capture ends\n",
                   path.c_str(), std::strerror(errno));
      std::fclose(file);
      file = nullptr;
    }
  }

  // The whole header again with the sizes so far, so the file is valid after every buffer.
  bool update_header() {
    const auto h = wav_header(
        WavFormat{format.channels, format.bits_per_sample, format.samples_per_second}, data_bytes);
    return std::fseek(file, 0, SEEK_SET) == 0 &&
           std::fwrite(h.data(), 1, h.size(), file) == h.size() && std::fflush(file) == 0;
  }
};

bool same_format(const WaveFormat& a, const WaveFormat& b) {
  return a.channels == b.channels && a.samples_per_second == b.samples_per_second &&
         a.bits_per_sample == b.bits_per_sample;
}

std::string numbered(const std::string& path, int k) {
  if (k == 1) return path;
  std::size_t slash = path.find_last_of('/');
  std::size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) dot = path.size();
  return path.substr(0, dot) + "-" + std::to_string(k) + path.substr(dot);
}

std::mutex g_files_mutex;  // guards the map and every capture file's writes
std::map<std::string, CaptureFile>& files() {
  static auto* m = new std::map<std::string, CaptureFile>;  // kept until exit
  return *m;
}

class WavDevice final : public ClockPacedDevice {
 public:
  WavDevice(std::string path, const WaveFormat& f, ThreadId notify, std::uintptr_t instance)
      : ClockPacedDevice(f, notify, instance), base_(std::move(path)) {}
  ~WavDevice() override = default;

 protected:
  bool open_sink() override {
    std::lock_guard lock(g_files_mutex);
    for (int k = 1;; ++k) {
      std::string p = numbered(base_, k);
      auto it = files().find(p);
      if (it == files().end()) {
        CaptureFile c;
        if (!c.create(p, format())) {
          std::fprintf(stderr, "wave-out: can't write capture file %s: %s\n", p.c_str(),
                       std::strerror(errno));
          return false;
        }
        files()[p] = c;
        path_ = p;
        return true;
      }
      if (same_format(it->second.format, format())) {
        path_ = p;
        return true;
      }
    }
  }

  void played(const std::uint8_t* bytes, std::size_t n) override {
    std::lock_guard lock(g_files_mutex);
    auto it = files().find(path_);
    if (it != files().end()) it->second.append(bytes, n, path_);
  }

 private:
  std::string base_;
  std::string path_;
};

}  // namespace

void forget_captures(const std::string& path) {
  std::lock_guard lock(g_files_mutex);
  for (int k = 1;; ++k) {
    auto it = files().find(numbered(path, k));
    if (it == files().end()) return;
    if (it->second.file) std::fclose(it->second.file);
    it->second.file = nullptr;
    files().erase(it);
  }
}

std::unique_ptr<Device> make_wav_device(const std::string& path, const WaveFormat& f,
                                        ThreadId notify, std::uintptr_t instance) {
  return std::make_unique<WavDevice>(path, f, notify, instance);
}

}  // namespace platform::waveout
