// The interface of an audio file reader: format, length and position, seeking, and pushing
// samples to an attached consumer. Times are seconds, sizes bytes of the file's own format.
#pragma once

namespace audio {

class FileReader {
 public:
  virtual ~FileReader() = default;
  virtual bool is_open() = 0;
  virtual bool at_end() = 0;
  virtual int channels() = 0;
  virtual int bits_per_sample() = 0;
  virtual int samples_per_second() = 0;
  virtual int bits_per_second() = 0;
  virtual int seconds_to_bytes(double seconds) = 0;
  virtual double bytes_to_seconds(int bytes) = 0;
  virtual double duration() { return bytes_to_seconds(length_bytes()); }
  virtual double position() { return bytes_to_seconds(position_bytes()); }
  virtual void seek(double seconds) { seek_bytes(seconds_to_bytes(seconds)); }
  virtual int length_bytes() = 0;
  virtual int position_bytes() = 0;
  virtual void seek_bytes(int bytes) = 0;
  virtual bool push_seconds(double seconds) = 0;
  virtual bool push_bytes(int bytes) = 0;
};

}  // namespace audio
