/*
 * Turns each value into UTF-16 text and hands it to the stream's write() in a single call. Numbers
 * are printed into a stack buffer and then widened by the same UTF-8 conversion as narrow text.
 * Each operator returns its stream, so calls chain.
 */
#include "foundation/liba/text_ostream.h"

#include <cstdio>

#include "platform/core/text.h"

namespace liba {
namespace {

WideOStream& put(WideOStream& s, const std::u16string& text) {
  s.write(text.data(), text.data() + text.size());
  return s;
}

}  // namespace

WideOStream& operator<<(WideOStream& s, const char16_t* text) {
  // Null writes nothing; an empty string still calls write(), with begin equal to end.
  if (text == nullptr) return s;
  const char16_t* end = text;
  while (*end != 0) ++end;
  s.write(text, end);
  return s;
}

WideOStream& operator<<(WideOStream& s, const std::u16string& text) {
  return put(s, text);
}

WideOStream& operator<<(WideOStream& s, const char* text) {
  if (text == nullptr) return s;
  return put(s, platform::utf8_to_utf16(text));
}

WideOStream& operator<<(WideOStream& s, int value) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%d", value);
  return put(s, platform::utf8_to_utf16(buf));
}

WideOStream& operator<<(WideOStream& s, long value) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%ld", value);
  return put(s, platform::utf8_to_utf16(buf));
}

// `format` must match T exactly, as snprintf cannot check it. The longest 64-bit results, such as
// 18446744073709551615, take 20 characters plus the terminator.
template <class T>
WideOStream& formatted(WideOStream& s, const char* format, T value) {
  char buf[32];
  std::snprintf(buf, sizeof buf, format, value);
  return put(s, platform::utf8_to_utf16(buf));
}

WideOStream& operator<<(WideOStream& s, unsigned value) {
  return formatted(s, "%u", value);
}
WideOStream& operator<<(WideOStream& s, unsigned long value) {
  return formatted(s, "%lu", value);
}
WideOStream& operator<<(WideOStream& s, long long value) {
  return formatted(s, "%lld", value);
}
WideOStream& operator<<(WideOStream& s, unsigned long long value) {
  return formatted(s, "%llu", value);
}

WideOStream& operator<<(WideOStream& s, double value) {
  char buf[512];  // "%f" of the largest double has 309 digits before the point
  // The decimal point follows the current C locale; infinities and NaN come out as words.
  std::snprintf(buf, sizeof buf, "%f", value);
  return put(s, platform::utf8_to_utf16(buf));
}

}  // namespace liba
