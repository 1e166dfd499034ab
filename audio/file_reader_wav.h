// Reading RIFF WAVE files of uncompressed PCM samples (the click sounds).
//
// FileReaderWAVPCM checks and parses the header at construction, finds the first "data" chunk
// and hands its samples out unchanged (the file's channels, sample size and rate, the file's
// bytes): on request as a Provider<PCMData> (get_data) or in a burst to the attached consumer
// (push_bytes, push_seconds). A missing, unreadable or damaged file, or one that is not PCM,
// gives a reader that is not open: is_open() false, at_end() true, empty blocks, push false.
// Whatever a file holds, no block reaches outside the data chunk or past the file's end.
//
// Threads: any thread may call the reader; its recursive mutex serialises every operation.
// push_bytes does not hold it while delivering, so the consumer may call back into the reader.
#pragma once

#include <cstdint>
#include <string>

#include "audio/file_reader.h"
#include "audio/pcm_data.h"
#include "audio/pipeline.h"
#include "foundation/liba/mutex.h"
#include "foundation/liba/stream.h"
#include "foundation/os/file.h"

namespace audio {

// The header fields of a WAV file, all zero until parsed.
struct WAVInfo {
  WAVInfo() = default;
  WAVInfo(const WAVInfo&) = default;
  WAVInfo& operator=(const WAVInfo&) = default;
  virtual ~WAVInfo() = default;

  // Whether the reader can read this format; called right after the format fields are read.
  virtual bool check_format(liba::ResourceReader& file);

  std::uint32_t channels = 0;
  std::uint32_t bits_per_sample = 0;
  std::uint32_t samples_per_second = 0;
  std::uint16_t format_tag = 0;  // 1: PCM
  std::uint32_t avg_bytes_per_second = 0;
  std::uint16_t block_align = 0;  // bytes per frame as the file declares it
  std::uint32_t riff_size = 0;
  std::uint32_t format_size = 0;
  std::uint32_t data_size = 0;   // of the data chunk, as declared
  std::uint32_t data_start = 0;  // file position of the first sample byte
};

// Accepts format tag 1 (PCM) only.
struct WAVInfoPCM : WAVInfo {
  bool check_format(liba::ResourceReader& file) override;
};

// What every WAV reader shares: the file, the header parse and the lock.
class FileReaderWAV : public FileReader {
 public:
  ~FileReaderWAV() override;
  bool is_open() override;
  bool at_end() override;
  int channels() override;
  int bits_per_sample() override;
  int samples_per_second() override;
  int bits_per_second() override;
  virtual const WAVInfo& info() = 0;

 protected:
  explicit FileReaderWAV(const std::u16string& path);
  // Parses the header into `record` and finds the data chunk; true on success.
  bool parse_header(WAVInfo& record);

  os::File file;
  bool opened;
  liba::Mutex mutex;
};

class FileReaderWAVPCM : public Provider<PCMData>, public FileReaderWAV {
 public:
  // The path goes to os::File unchanged (path macros such as "%app_path%" are expanded there).
  explicit FileReaderWAVPCM(const std::u16string& path);
  ~FileReaderWAVPCM() override;

  int seconds_to_bytes(double seconds) override;
  double bytes_to_seconds(int bytes) override;
  int length_bytes() override;
  int position_bytes() override;
  // Rounds down to a whole frame (towards zero), limits to 0 .. the file's size.
  void seek_bytes(int bytes) override;
  bool push_seconds(double seconds) override;
  // Pushes whole frames in blocks of at most 5000 frames; false when not open or a block fails.
  bool push_bytes(int bytes) override;
  const WAVInfo& info() override;

  // Up to `frames` frames from the current position, never past the data chunk. At the end:
  // an empty block carrying the file's format; not open, or a short read: the empty block with
  // format fields 0.
  PCMData get_data(int frames) override;

 private:
  WAVInfoPCM record;
};

}  // namespace audio
