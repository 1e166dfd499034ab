// Small skin images for the reader's tests, written field by field.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace skintest {

// Little-endian bytes, written in order or patched at an offset.
struct Bytes {
  std::vector<std::uint8_t> b;

  std::uint32_t size() const { return static_cast<std::uint32_t>(b.size()); }
  Bytes& u8(std::uint8_t v) {
    b.push_back(v);
    return *this;
  }
  Bytes& u16(std::uint16_t v) { return u8(v & 0xFF).u8(v >> 8); }
  Bytes& u32(std::uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
  Bytes& text(const std::u16string& s) {
    for (char16_t c : s) u16(c);
    return u16(0);
  }
  Bytes& zeros(std::size_t n) {
    b.resize(b.size() + n, 0);
    return *this;
  }
  void put16(std::uint32_t at, std::uint16_t v) {
    b[at] = v & 0xFF;
    b[at + 1] = v >> 8;
  }
  void put32(std::uint32_t at, std::uint32_t v) {
    put16(at, v & 0xFFFF);
    put16(at + 2, v >> 16);
  }
};

// A 540-byte header: magic, application name "Viruvuror_1.0", the forms root at 540, no kinds,
// no pictures or fonts, the name list at 540, no size entries, no device letters.
inline Bytes header() {
  Bytes h;
  h.u16(0x0421).u16(0x043A).u16(0x0438).u16(0x043D);  // 0: magic
  Bytes name;
  name.text(u"Viruvuror_1.0");
  h.b.insert(h.b.end(), name.b.begin(), name.b.end());
  h.zeros(8 + 64 - h.size());  // 8: application name, zero-filled to 32 units
  h.u32(540);                  // 72: forms root
  h.u32(0);                    // 76: kinds root
  h.u32(0);                    // 80: picture count P
  h.u32(0);                    // 84: font count F
  h.u32(540);                  // 88: name list
  h.zeros(384);                // 92: size table, 32 x (width, height, ignored)
  h.zeros(64);                 // 476: device letters
  return h;
}

inline void set_size(Bytes& h, int j, std::int32_t w, std::int32_t hh) {
  h.put32(92 + 12 * j, static_cast<std::uint32_t>(w));
  h.put32(96 + 12 * j, static_cast<std::uint32_t>(hh));
}

inline void set_devices(Bytes& h, const std::u16string& letters) {
  for (std::size_t i = 0; i < 32; ++i) h.put16(476 + 2 * i, i < letters.size() ? letters[i] : 0);
}

// The smallest valid skin: the header, then at 540 one form node "Main" with empty tables and no
// controls, its name at 608.
inline Bytes minimal_skin() {
  Bytes s = header();
  s.u32(0).u32(0);                                  // 540: left, right
  s.u32(608);                                       // 548: name
  for (int t = 0; t < 6; ++t) s.u32(608).u32(608);  // 552: six empty tables
  s.u32(0);                                         // 600: controls root
  s.u32(0);                                         // 604: control count N
  s.text(u"Main");                                  // 608: the form's name
  return s;
}

inline void write_file(const std::filesystem::path& p, const std::vector<std::uint8_t>& b) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// A temporary folder for one test, removed afterwards.
struct TempDir {
  std::filesystem::path path;
  TempDir() {
    std::string t = (std::filesystem::temp_directory_path() / "skin-test-XXXXXX").string();
    path = mkdtemp(t.data());
  }
  ~TempDir() { std::filesystem::remove_all(path); }
  std::u16string file(const std::string& name) const {
    const std::string s = (path / name).string();
    return std::u16string(s.begin(), s.end());
  }
};

}  // namespace skintest

#include <unistd.h>
#include <cstdlib>

#include "foundation/os/log.h"
#include "foundation/os/registry.h"
#include "tools/skin/skin_source.h"

namespace skintest {

// Compiles a skin source; the test fails on a source error.
inline std::vector<std::uint8_t> compile(const std::string& source) {
  std::string error;
  auto parsed = skintool::parse_source(source, "test", &error);
  if (!parsed) throw std::runtime_error(error);
  auto image = skintool::compile(*parsed, &error);
  if (!image) throw std::runtime_error(error);
  return *image;
}

// A 2x2 24-bit BMP.
inline std::vector<std::uint8_t> tiny_bmp() {
  Bytes b;
  b.u16(0x4D42).u32(14 + 40 + 16).u32(0).u32(14 + 40);    // file header: "BM", size, offset
  b.u32(40).u32(2).u32(2).u16(1).u16(24).u32(0).u32(16);  // info: size, w, h, planes, bpp
  b.u32(2835).u32(2835).u32(0).u32(0);                    // resolution, colours
  for (int row = 0; row < 2; ++row) b.u8(0).u8(0).u8(255).u8(0).u8(255).u8(0).zeros(2);
  return b.b;
}

// Turns the log on in a private registry and reads what was written since construction.
class LogCapture {
 public:
  LogCapture() {
    setenv("METRONOME_REGISTRY_DIR", dir_.path.string().c_str(), 1);
    os::write_dword(u"HKEY_CURRENT_USER\\Software\\Orvek", u"Log", 1);
    os::get_log().flush();
    start_ = read().size();
  }
  ~LogCapture() { os::write_dword(u"HKEY_CURRENT_USER\\Software\\Orvek", u"Log", 0); }

  std::u16string text() const {
    os::get_log().flush();
    return read().substr(start_);
  }

 private:
  static std::u16string read() {
    char exe[4096] = {};
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    std::ifstream in(std::string(exe, n > 0 ? static_cast<std::size_t>(n) : 0) + ".txt",
                     std::ios::binary);
    std::vector<char> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::u16string s;
    for (std::size_t i = 2; i + 1 < b.size(); i += 2)
      s.push_back(static_cast<char16_t>(static_cast<unsigned char>(b[i]) |
                                        static_cast<unsigned char>(b[i + 1]) << 8));
    return s;
  }

  TempDir dir_;
  std::size_t start_ = 0;
};

}  // namespace skintest
