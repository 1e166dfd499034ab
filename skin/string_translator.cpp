#include "skin/string_translator.h"

#include <utility>

namespace zazaviz {

namespace {

bool is_white(char16_t c) {
  if (c == u' ' || (c >= u'\t' && c <= u'\r')) return true;
  switch (c) {
    case 0x0085:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      return (c >= 0x2000 && c <= 0x2006) || (c >= 0x2008 && c <= 0x200A);
  }
}

bool is_line_end(char16_t c) {
  return c == u'\r' || c == u'\n';
}

// One UTF-8 sequence at `p`, or -1 when the bytes there are not valid UTF-8.
long decode_utf8(const std::vector<std::uint8_t>& b, std::size_t p, std::size_t* length) {
  const std::uint8_t c = b[p];
  int n = 0;
  long cp = 0;
  if (c < 0x80) {
    *length = 1;
    return c;
  } else if (c >= 0xC2 && c <= 0xDF) {
    n = 1;
    cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 2;
    cp = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 3;
    cp = c & 0x07;
  } else {
    return -1;
  }
  if (p + n >= b.size()) return -1;
  for (int i = 1; i <= n; ++i) {
    const std::uint8_t t = b[p + i];
    if ((t & 0xC0) != 0x80) return -1;
    cp = (cp << 6) | (t & 0x3F);
  }
  // Overlong forms, surrogates and values past U+10FFFF are not valid UTF-8.
  if ((n == 2 && cp < 0x800) || (n == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
      (cp >= 0xD800 && cp <= 0xDFFF))
    return -1;
  *length = static_cast<std::size_t>(n) + 1;
  return cp;
}

}  // namespace

StringTranslator::StringTranslator(std::u16string path) : path_(std::move(path)) {}

StringTranslator::~StringTranslator() = default;

const std::u16string* StringTranslator::find(std::u16string_view key) const {
  const auto it = translations_.find(key);
  return it == translations_.end() ? nullptr : &it->second;
}

std::u16string StringTranslator::translate(const std::u16string& text,
                                           const std::u16string& fallback) const {
  const std::u16string* t = find(text);
  return t ? *t : fallback;
}

void StringTranslator::parse(std::u16string_view text) {
  std::size_t p = 0;
  const std::size_t n = text.size();
  while (p < n) {
    while (p < n && is_white(text[p])) ++p;
    if (p == n) break;
    const std::size_t key_start = p;
    while (p < n && !is_white(text[p])) ++p;
    std::u16string_view key = text.substr(key_start, p - key_start);
    if (key.size() >= 2 && key[0] == u'/' && key[1] == u'/') {
      while (p < n && !is_line_end(text[p])) ++p;
      continue;
    }
    if (!key.empty() && key.back() == u'=') {
      key.remove_suffix(1);
    } else {
      while (p < n && is_white(text[p])) ++p;
    }
    const std::size_t value_start = p;
    while (p < n && !is_line_end(text[p])) ++p;
    if (!key.empty())
      translations_.insert_or_assign(std::u16string(key),
                                     std::u16string(text.substr(value_start, p - value_start)));
  }
}

std::u16string StringTranslator::decode(const std::vector<std::uint8_t>& bytes) {
  std::u16string text;
  if (bytes.size() >= 2 && bytes.size() % 2 == 0 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
    text.reserve(bytes.size() / 2 - 1);
    for (std::size_t i = 2; i < bytes.size(); i += 2)
      text.push_back(static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8)));
    return text;
  }
  text.reserve(bytes.size());
  for (std::size_t p = 0; p < bytes.size();) {
    std::size_t length = 1;
    long cp = decode_utf8(bytes, p, &length);
    if (cp < 0) {
      cp = bytes[p];  // Latin-1
      length = 1;
    }
    if (cp >= 0x10000) {
      cp -= 0x10000;
      text.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      text.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      text.push_back(static_cast<char16_t>(cp));
    }
    p += length;
  }
  return text;
}

}  // namespace zazaviz
