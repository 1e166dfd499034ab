// The byte reader and writer interfaces of files and archives, and their sticky error list.
//
// Ordinary failures are not exceptions: an object records an error text and from then on
// refuses work, returning 0 or false. Counts and positions are signed 32-bit byte counts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace liba {

class ErrorBase {
 public:
  // Appends a copy of `text`; the same text twice gives two entries.
  virtual void add_error(const std::u16string& text) { errors.push_back(text); }
  virtual ~ErrorBase() = default;

  bool healthy() const { return errors.empty(); }

  std::vector<std::u16string> errors;  // empty while the object is healthy
};

class StreamReader : public ErrorBase {
 public:
  // Returns the number of bytes read.
  virtual std::int32_t read(void* buffer, std::int32_t count) = 0;
};

class ResourceReader : public StreamReader {
 public:
  // Returns the signed distance actually moved.
  virtual std::int32_t skip(std::int32_t count) = 0;
  virtual std::int32_t size() = 0;
  // Absolute position from the start.
  virtual bool seek(std::int32_t position) = 0;
  virtual std::int32_t tell() = 0;
};

class StreamWriter : public ErrorBase {
 public:
  // Returns the number of bytes written.
  virtual std::int32_t write(const void* buffer, std::int32_t count) = 0;
};

class ResourceWriter : public StreamWriter {
 public:
  virtual std::int32_t size() = 0;
  virtual bool seek(std::int32_t position) = 0;
  virtual std::int32_t tell() = 0;
};

// Both sides in one object. Every error, from either side, goes to the reader side's list, and
// that list alone says whether the object is healthy.
class ResourceReaderWriterBase : public ResourceReader, public ResourceWriter {
 public:
  ~ResourceReaderWriterBase() override = default;

  void add_error(const std::u16string& text) override { ResourceReader::errors.push_back(text); }

  bool healthy() const { return ResourceReader::errors.empty(); }
  const std::vector<std::u16string>& error_list() const { return ResourceReader::errors; }
};

}  // namespace liba
