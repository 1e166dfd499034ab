// The wide-text output stream interface, the sink that drops everything, and the output
// operations that chain:  os::get_log() << u"tempo={" << bpm << u"}\n";
//
// Each output operation turns its value into text and passes it to write() in one call.
#pragma once

#include <string>

namespace liba {

template <class C>
class TextOStream {
 public:
  virtual ~TextOStream() = default;
  // Appends the characters from `begin` up to, not including, `end`.
  virtual void write(const C* begin, const C* end) = 0;
  virtual void flush() = 0;
};

template <class C>
class TextOStreamEmpty : public TextOStream<C> {
 public:
  void write(const C*, const C*) override {}
  void flush() override {}
};

using WideOStream = TextOStream<char16_t>;

// The characters up to the terminator.
WideOStream& operator<<(WideOStream& s, const char16_t* text);
WideOStream& operator<<(WideOStream& s, const std::u16string& text);
// UTF-8 bytes (a byte that is not UTF-8 is taken as Latin-1) converted to UTF-16.
WideOStream& operator<<(WideOStream& s, const char* text);
WideOStream& operator<<(WideOStream& s, int value);     // "%d"
WideOStream& operator<<(WideOStream& s, long value);    // "%ld"
WideOStream& operator<<(WideOStream& s, double value);  // "%f": six decimals

}  // namespace liba
