// The capture backend: plays silently at the format's rate on the platform clock and records
// what the speaker gave (level applied, in order) in a PCM WAV file.
//
// The file is a recording of the speaker, not of the buffers: while the device is paused, has
// nothing queued or is closed, the speaker is silent and the file holds silence, so frame k of
// the file was heard k / rate seconds after the capture began (when the backend was chosen), and
// a capture lines up with the clock (under automation, with the script's virtual time). It ends
// at the last close.
//
// One capture file per path for the whole process: later devices of the same format append to
// it, so a run that closes and reopens the device is captured whole. A device of another format
// goes to a numbered sibling ("out-2.wav"), which keeps its own timeline from the same start.
// The header's sizes are rewritten after every write, so the file is complete whenever a buffer
// is not being written. Choosing the backend again with the same path starts the capture anew.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "platform/audio/wav_writer.h"
#include "platform/audio/waveout_device.h"

namespace platform::waveout {
namespace {

constexpr std::int64_t kMicros = 1'000'000;

struct CaptureFile {
  std::FILE* file = nullptr;
  WaveFormat format;
  std::uint32_t data_bytes = 0;
  std::int64_t origin_us = 0;  // when frame 0 was heard

  // The file frame heard at clock time `t`.
  std::uint64_t frame_at(std::int64_t t) const {
    if (t <= origin_us) return 0;
    return static_cast<std::uint64_t>(t - origin_us) * format.samples_per_second / kMicros;
  }

  // Silence up to file frame `frame` (nothing when the file is there already).
  void silence_until(std::uint64_t frame, const std::string& path) {
    if (!file) return;
    const std::uint64_t have = data_bytes / format.block_align;
    if (frame <= have) return;
    std::uint64_t n = (frame - have) * format.block_align;
    const std::uint8_t zero = format.bits_per_sample == 8 ? 0x80 : 0x00;
    const std::vector<std::uint8_t> chunk(64 * 1024 * format.block_align, zero);
    bool ok = std::fseek(file, 0, SEEK_END) == 0;
    while (ok && n > 0) {
      const std::size_t k =
          bounded(static_cast<std::size_t>(std::min<std::uint64_t>(n, chunk.size())));
      if (k == 0) break;  // the file is full
      ok = std::fwrite(chunk.data(), 1, k, file) == k;
      if (ok) data_bytes += static_cast<std::uint32_t>(k);
      n -= k;
    }
    finish(ok && update_header(), path);
  }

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
    n = bounded(n);
    if (n == 0) return;
    bool ok = std::fseek(file, 0, SEEK_END) == 0 && std::fwrite(bytes, 1, n, file) == n;
    if (ok) {
      data_bytes += static_cast<std::uint32_t>(n);
      ok = update_header();
    }
    finish(ok, path);
  }

  // Whole frames of `n` bytes that still fit the file's declared size.
  std::size_t bounded(std::size_t n) const {
    if (n > kWavMaxDataBytes - data_bytes) n = kWavMaxDataBytes - data_bytes;
    return n - n % format.block_align;
  }

  void finish(bool ok, const std::string& path) {
    if (ok) return;
    std::fprintf(stderr, "wave-out: can't write capture file %s: %s; capture ends\n", path.c_str(),
                 std::strerror(errno));
    std::fclose(file);
    file = nullptr;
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

std::mutex g_files_mutex;  // guards the maps and every capture file's writes
std::map<std::string, CaptureFile>& files() {
  static auto* m = new std::map<std::string, CaptureFile>;  // kept until exit
  return *m;
}
// When each chosen capture began, by the path given with the choice.
std::map<std::string, std::int64_t>& origins() {
  static auto* m = new std::map<std::string, std::int64_t>;  // kept until exit
  return *m;
}

// METRONOME_CAPTURE_CLOCK=FILE: the capture's frame 0 on the monotonic clock goes to FILE (a
// number of microseconds), so that captures of several programs can be laid on one time line.
void note_capture_start(std::int64_t origin_us) {
  const char* file = std::getenv("METRONOME_CAPTURE_CLOCK");
  if (!file || !*file) return;
  if (std::FILE* f = std::fopen(file, "w")) {
    std::fprintf(f, "%lld\n", static_cast<long long>(monotonic_us(origin_us)));
    std::fclose(f);
  }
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
        // A clock switched to virtual time after the choice reads earlier than the choice did:
        // the capture then begins here.
        const std::int64_t now = now_us();
        auto origin = origins().find(base_);
        c.origin_us = origin == origins().end() ? now : std::min(origin->second, now);
        if (!c.create(p, format())) {
          std::fprintf(stderr, "wave-out: can't write capture file %s: %s\n", p.c_str(),
                       std::strerror(errno));
          return false;
        }
        files()[p] = c;
        note_capture_start(c.origin_us);
        path_ = p;
        return true;
      }
      if (same_format(it->second.format, format())) {
        path_ = p;
        return true;
      }
    }
  }

  void played(const std::uint8_t* bytes, std::size_t n, Heard when) override {
    std::lock_guard lock(g_files_mutex);
    auto it = files().find(path_);
    if (it == files().end()) return;
    it->second.silence_until(it->second.frame_at(when.anchor_us) + when.offset, path_);
    it->second.append(bytes, n, path_);
  }

  // The speaker stays silent from the last frame played to the close.
  void close_sink(std::int64_t now) override {
    std::lock_guard lock(g_files_mutex);
    auto it = files().find(path_);
    if (it != files().end()) it->second.silence_until(it->second.frame_at(now), path_);
  }

 private:
  std::string base_;
  std::string path_;
};

}  // namespace

void forget_captures(const std::string& path) {
  std::lock_guard lock(g_files_mutex);
  origins()[path] = now_us();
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
