/*
 * Turns the text source of a skin into a SkinSource, and writes a SkinSource back as source or as
 * JSON. Parsing goes line by line: a line is cut into tokens, its first token picks the statement,
 * and the statement adds to the skin held by the parser. A form, control or kind line moves a
 * cursor, and the property lines after it go to the entry it stands on. Bitmaps, fonts and the
 * other header lines must come before the first form or kind, an order the source writer keeps so
 * that its output can be read again. The first error stops parsing and is reported with file and
 * line.
 */
#include "tools/skin/skin_source.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "platform/core/text.h"

namespace skintool {

// ---- UTF-8 / UTF-16 ----

std::u16string from_utf8(const std::string& s) {
  return platform::utf8_to_utf16(s);
}
std::string to_utf8(const std::u16string& s) {
  return platform::utf16_to_utf8(s);
}

namespace {

// UTF-16 writes a character past U+FFFF as a high unit followed by a low one: U+1F3B5 is D83C
// DFB5. Either unit without its partner is no character, which the writer has to tell apart.
bool high_surrogate(char16_t c) {
  return c >= 0xD800 && c <= 0xDBFF;
}
bool low_surrogate(char16_t c) {
  return c >= 0xDC00 && c <= 0xDFFF;
}

}  // namespace

// ---- Parsing ----

namespace {

// One word of a line. The quoted flag is kept because quoting changes the meaning: a quoted "form"
// is no keyword and a quoted "5" is no number. It also allows an empty token, which bare text
// can't give.
struct Token {
  std::u16string text;
  bool quoted = false;
};

// Holds the state of one parse: the line number for messages, the skin so far, the cursor and the
// names already taken. An instance serves for one run, since run moves the skin out at the end.
// The error pointer is written without a check, so it must not be null.
class Parser {
 public:
  Parser(const std::string& file, std::string* error) : file_(file), error_(error) {}

  std::optional<SkinSource> run(const std::string& text) {
    // A UTF-8 byte order mark, as some editors write one, is no part of the first statement.
    const bool bom = text.compare(0, 3, "\xEF\xBB\xBF") == 0;
    // The mark is three bytes long, so the text proper starts at offset 3.
    std::istringstream in(bom ? text.substr(3) : text);
    std::string line;
    while (std::getline(in, line)) {
      // Counted before blank and comment lines are skipped, so messages and the line fields of the
      // definitions match what an editor shows.
      ++line_no_;
      // getline leaves the carriage return of a CRLF ending in place. Only space and tab part
      // tokens, so it would stick to the last bare word and make "5" at a line end fail as a
      // number.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      std::vector<Token> tokens;
      if (!tokenize(line, tokens)) return std::nullopt;
      if (tokens.empty()) continue;
      if (!statement(tokens)) return std::nullopt;
    }
    return std::move(skin_);
  }

 private:
  // Returns false so that a check can report and give up in one return statement. The false
  // travels up to run, which then returns no skin.
  bool fail(const std::string& message) {
    *error_ = file_ + ":" + std::to_string(line_no_) + ": " + message;
    return false;
  }

  static int hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  // Cuts one line into tokens. A line that is blank or holds only a comment succeeds with no
  // tokens. A quoted string has to close on its own line, and a # inside it is plain text.
  bool tokenize(const std::string& line, std::vector<Token>& tokens) {
    std::size_t i = 0;
    while (true) {
      while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
      if (i == line.size() || line[i] == '#') return true;
      Token t;
      if (line[i] == '"') {
        t.quoted = true;
        ++i;
        // Bytes gather here until an escape or the closing quote, so a character of several UTF-8
        // bytes is converted whole and not byte by byte.
        std::string run;  // UTF-8 between escapes
        bool closed = false;
        while (i < line.size()) {
          const char c = line[i];
          if (c == '"') {
            closed = true;
            ++i;
            break;
          }
          if (c != '\\') {
            run.push_back(c);
            ++i;
            continue;
          }
          // The text before the escape has to be added first, or the escaped unit would land ahead
          // of it.
          t.text += from_utf8(run);
          run.clear();
          if (i + 1 >= line.size()) return fail("unfinished escape");
          const char e = line[i + 1];
          i += 2;
          switch (e) {
            case '\\':
              t.text.push_back(u'\\');
              break;
            case '"':
              t.text.push_back(u'"');
              break;
            case 'n':
              t.text.push_back(u'\n');
              break;
            case 'r':
              t.text.push_back(u'\r');
              break;
            case 't':
              t.text.push_back(u'\t');
              break;
            case 'u': {
              // i already stands past the u, so the digits are at i to i + 3 and i + 4 may equal
              // the line's length.
              if (i + 4 > line.size()) return fail("\\u needs four hex digits");
              int v = 0;
              for (int k = 0; k < 4; ++k) {
                const int h = hex(line[i + static_cast<std::size_t>(k)]);
                if (h < 0) return fail("\\u needs four hex digits");
                v = v * 16 + h;
              }
              i += 4;
              t.text.push_back(static_cast<char16_t>(v));
              break;
            }
            default:
              return fail(std::string("unknown escape \\") + e);
          }
        }
        if (!closed) return fail("unterminated string");
        t.text += from_utf8(run);
      } else {
        const std::size_t start = i;
        // A quote ends a bare word without a space between, so ab"cd" gives two tokens, ab and the
        // quoted cd. A # ends it too and starts a comment.
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '"' &&
               line[i] != '#')
          ++i;
        t.text = from_utf8(line.substr(start, i - start));
      }
      tokens.push_back(std::move(t));
    }
  }

  // A quoted token yields the empty string, which matches no keyword, so keywords count only when
  // written bare.
  static std::string word(const Token& t) { return t.quoted ? std::string() : to_utf8(t.text); }

  // Reads a decimal number within lo to hi, both included. out is written only on success. The
  // callers narrow the result with a cast, so the range they pass must fit the target type.
  bool integer(const Token& t, std::int64_t lo, std::int64_t hi, std::int64_t& out) {
    const std::string s = to_utf8(t.text);
    if (t.quoted || s.empty()) return fail("expected a number, got \"" + s + "\"");
    char* end = nullptr;
    // strtoll sets errno on overflow but doesn't clear it on success, so an old value would make a
    // good number fail.
    errno = 0;
    const long long v = std::strtoll(s.c_str(), &end, 10);
    if (*end != 0 || errno != 0) return fail("expected a number, got \"" + s + "\"");
    if (v < lo || v > hi)
      return fail("number " + s + " outside " + std::to_string(lo) + ".." + std::to_string(hi));
    out = v;
    return true;
  }

  // n includes the keyword itself. Callers put this check first in a && or || chain, so that
  // tokens beyond the end of a short line aren't read.
  bool count(const std::vector<Token>& t, std::size_t n, const char* usage) {
    if (t.size() != n) return fail(std::string("usage: ") + usage);
    return true;
  }

  bool name(const Token& t, std::u16string& out, const char* what) {
    if (t.text.empty()) return fail(std::string("empty ") + what);
    out = t.text;
    return true;
  }

  // The table that the next property line fills, or null before the first form or kind. The
  // pointer goes into the last element of a vector and is good only until that vector grows, so it
  // is fetched anew for each property.
  PropertySet* current() {
    if (node_ == Node::kForm) return &skin_.forms.back().properties;
    if (node_ == Node::kControl) return &skin_.forms.back().controls.back().properties;
    if (node_ == Node::kKind) return &skin_.kinds.back().properties;
    return nullptr;
  }

  template <class Map, class Value>
  bool put(Map& map, const std::u16string& key, Value&& value) {
    // emplace leaves an existing entry alone and reports it, so a repeat is an error rather than a
    // silent overwrite. Each property type has its own table, so an integer and a string may share
    // a name.
    if (!map.emplace(key, std::forward<Value>(value)).second)
      return fail("property " + to_utf8(key) + " defined twice in this table");
    return true;
  }

  bool property(const std::string& type, const std::vector<Token>& t) {
    PropertySet* set = current();
    if (!set) return fail(type + " property outside a form, control or kind");
    std::u16string key;
    // When name fails it has already set its message, so the line below returns plain false in
    // that case and reports usage only for a short line.
    if (t.size() < 2 || !name(t[1], key, "property name"))
      return t.size() < 2 ? fail("usage: " + type + " NAME VALUE...") : false;
    if (type == "integer") {
      std::int64_t v = 0;
      if (!count(t, 3, "integer NAME VALUE") || !integer(t[2], INT32_MIN, INT32_MAX, v))
        return false;
      return put(set->integers, key, static_cast<std::int32_t>(v));
    }
    if (type == "point") {
      std::int64_t x = 0, y = 0;
      if (!count(t, 4, "point NAME X Y") || !integer(t[2], INT16_MIN, INT16_MAX, x) ||
          !integer(t[3], INT16_MIN, INT16_MAX, y))
        return false;
      return put(
          set->points, key,
          std::array<std::int16_t, 2>{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)});
    }
    if (type == "string") {
      if (!count(t, 3, "string NAME \"TEXT\"")) return false;
      return put(set->strings, key, t[2].text);
    }
    if (type == "color") {
      std::int64_t r = 0, g = 0, b = 0;
      if (!count(t, 5, "color NAME RED GREEN BLUE") || !integer(t[2], 0, 255, r) ||
          !integer(t[3], 0, 255, g) || !integer(t[4], 0, 255, b))
        return false;
      return put(set->colors, key,
                 ColorValue{static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                            static_cast<std::uint8_t>(b)});
    }
    if (type == "font") {
      if (!count(t, 3, "font NAME \"DESCRIPTION\"")) return false;
      // The description must equal a declared one unit for unit, spaces and case included.
      if (std::find(skin_.fonts.begin(), skin_.fonts.end(), t[2].text) == skin_.fonts.end())
        return fail("font \"" + to_utf8(t[2].text) + "\" is not declared with fontdesc");
      return put(set->fonts, key, t[2].text);
    }
    // picture NAME BITMAP x0 y0 x1 y1 x2 y2 x3 y3 [stretch|tile]
    if (t.size() != 11 && t.size() != 12)
      return fail("usage: picture NAME BITMAP X0 Y0 X1 Y1 X2 Y2 X3 Y3 [stretch|tile]");
    PictureValue p;
    p.bitmap = t[2].text;
    const auto it = std::find(skin_.bitmaps.begin(), skin_.bitmaps.end(), p.bitmap);
    if (it == skin_.bitmaps.end()) return fail("bitmap " + to_utf8(p.bitmap) + " is not declared");
    // The limit is on the position in the declaration order, counted from 0: the 256th bitmap has
    // index 255 and passes, the 257th fails. Declaring more is allowed as long as no picture uses
    // them.
    if (it - skin_.bitmaps.begin() > 255)
      return fail("bitmap " + to_utf8(p.bitmap) + " is past the 256 a picture can reach");
    // Tokens 3 to 10 are the eight coordinates, four x and y pairs in the order given. The range
    // is that of the 16-bit fields they are stored in.
    for (std::size_t k = 0; k < 8; ++k) {
      std::int64_t v = 0;
      if (!integer(t[3 + k], 0, 65535, v)) return false;
      p.corners[k] = static_cast<std::uint16_t>(v);
    }
    // Without the last word the picture keeps the default that PictureValue sets for stretch.
    if (t.size() == 12) {
      const std::string mode = word(t[11]);
      if (mode != "stretch" && mode != "tile")
        return fail("expected stretch or tile, got \"" + to_utf8(t[11].text) + "\"");
      p.stretch = mode == "stretch";
    }
    return put(set->pictures, key, std::move(p));
  }

  bool fixed_text(const Token& t, std::u16string& out, const char* what) {
    if (t.text.size() > 31) return fail(std::string(what) + " longer than 31 units");
    if (t.text.find(u'\0') != std::u16string::npos)
      return fail(std::string(what) + " holds a zero unit");
    out = t.text;
    return true;
  }

  // Carries out one line. t holds at least the keyword, since run skips lines without tokens.
  bool statement(const std::vector<Token>& t) {
    const std::string kw = word(t[0]);
    if (kw == "application") {
      if (header_done_) return fail("application after the first form or kind");
      return count(t, 2, "application \"NAME\"") &&
             fixed_text(t[1], skin_.application, "application name");
    }
    if (kw == "devices") {
      if (header_done_) return fail("devices after the first form or kind");
      return count(t, 2, "devices \"LETTERS\"") &&
             fixed_text(t[1], skin_.devices, "device letters");
    }
    if (kw == "size") {
      if (header_done_) return fail("size after the first form or kind");
      std::int64_t w = 0, h = 0;
      if (!count(t, 3, "size WIDTH HEIGHT") || !integer(t[1], INT32_MIN, INT32_MAX, w) ||
          !integer(t[2], INT32_MIN, INT32_MAX, h))
        return false;
      // Checked before adding, so the 32nd size is accepted and the 33rd fails.
      if (skin_.sizes.size() == 32) return fail("more than 32 sizes");
      skin_.sizes.push_back({static_cast<std::int32_t>(w), static_cast<std::int32_t>(h)});
      return true;
    }
    if (kw == "bitmap") {
      if (header_done_) return fail("bitmap after the first form or kind");
      std::u16string n;
      if (!count(t, 2, "bitmap NAME") || !name(t[1], n, "bitmap name")) return false;
      if (std::find(skin_.bitmaps.begin(), skin_.bitmaps.end(), n) != skin_.bitmaps.end())
        return fail("bitmap " + to_utf8(n) + " declared twice");
      skin_.bitmaps.push_back(n);
      return true;
    }
    if (kw == "fontdesc") {
      if (header_done_) return fail("fontdesc after the first form or kind");
      if (!count(t, 2, "fontdesc \"DESCRIPTION\"")) return false;
      if (std::find(skin_.fonts.begin(), skin_.fonts.end(), t[1].text) != skin_.fonts.end())
        return fail("font \"" + to_utf8(t[1].text) + "\" declared twice");
      skin_.fonts.push_back(t[1].text);
      return true;
    }
    if (kw == "form") {
      FormDef f;
      f.line = line_no_;
      if (!count(t, 2, "form NAME") || !name(t[1], f.name, "form name")) return false;
      if (!form_names_.insert(f.name).second)
        return fail("form " + to_utf8(f.name) + " defined twice");
      // From here on header statements are refused, so the bitmap and font lists are complete
      // before any property looks something up in them.
      header_done_ = true;
      skin_.forms.push_back(std::move(f));
      node_ = Node::kForm;
      // Control names need to be unique only within their form, so each form starts with an empty
      // set.
      control_names_.clear();
      return true;
    }
    if (kw == "control") {
      // A control may follow its form or another control of that form. After a kind the cursor has
      // left the form, and a control needs a new form line first.
      if (node_ != Node::kForm && node_ != Node::kControl) return fail("control outside a form");
      if (t.size() != 2 && t.size() != 3) return fail("usage: control NAME [KIND]");
      ControlDef c;
      c.line = line_no_;
      if (!name(t[1], c.name, "control name")) return false;
      // The kind is stored by name without a lookup, so it may be defined further down. Leaving it
      // out and writing "" differ: the first leaves the optional unset, the second sets it to an
      // empty name.
      if (t.size() == 3) c.kind = t[2].text;
      if (!control_names_.insert(c.name).second)
        return fail("control " + to_utf8(c.name) + " defined twice in this form");
      skin_.forms.back().controls.push_back(std::move(c));
      node_ = Node::kControl;
      return true;
    }
    if (kw == "kind") {
      KindDef k;
      k.line = line_no_;
      if (!count(t, 2, "kind NAME") || !name(t[1], k.name, "kind name")) return false;
      if (!kind_names_.insert(k.name).second)
        return fail("kind " + to_utf8(k.name) + " defined twice");
      header_done_ = true;
      skin_.kinds.push_back(std::move(k));
      node_ = Node::kKind;
      return true;
    }
    // property treats whatever its other branches don't match as a picture, so a word added to
    // this list needs a branch there.
    if (kw == "integer" || kw == "point" || kw == "string" || kw == "picture" || kw == "color" ||
        kw == "font")
      return property(kw, t);
    return fail("unknown statement \"" + to_utf8(t[0].text) + "\"");
  }

  // Where the cursor stands. kForm and kControl refer to the last form, and kControl to that
  // form's last control.
  enum class Node { kNone, kForm, kControl, kKind };

  std::string file_;
  std::string* error_;
  int line_no_ = 0;
  SkinSource skin_;
  Node node_ = Node::kNone;
  bool header_done_ = false;
  // Three separate sets, so a form, a kind and a control may carry the same name.
  std::set<std::u16string> form_names_, kind_names_, control_names_;
};

}  // namespace

std::optional<SkinSource> parse_source(const std::string& text, const std::string& file,
                                       std::string* error) {
  std::optional<SkinSource> s = Parser(file, error).run(text);
  if (s && s->forms.empty()) {
    *error = file + ":1: a skin needs at least one form";
    return std::nullopt;
  }
  return s;
}

// ---- Writing source ----

namespace {

// Whether a name can be written without quotes and read back as the same token. Blanks, quotes and
// # would end a bare word, and an empty one would vanish. A surrogate without its partner has no
// UTF-8 form and needs an escape, which works only inside quotes.
bool bare_ok(const std::u16string& s) {
  if (s.empty()) return false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char16_t c = s[i];
    if (c <= 0x20 || c == 0x7F || c == u'"' || c == u'#' || c == u'\\') return false;
    if (high_surrogate(c)) {
      if (i + 1 >= s.size() || !low_surrogate(s[i + 1])) return false;
      // Steps over the low half, which would otherwise be met alone and refused.
      ++i;
    } else if (low_surrogate(c)) {
      return false;
    }
  }
  return true;
}

// Writes text with the escapes that tokenize understands, so the two must change together. Line
// breaks have to be escaped because a string can't run over a line end.
std::string quoted(const std::u16string& s) {
  std::string out = "\"";
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char16_t c = s[i];
    char buf[8];
    if (c == u'"') {
      out += "\\\"";
    } else if (c == u'\\') {
      out += "\\\\";
    } else if (c == u'\n') {
      out += "\\n";
    } else if (c == u'\r') {
      out += "\\r";
    } else if (c == u'\t') {
      out += "\\t";
    } else if (high_surrogate(c) && i + 1 < s.size() && low_surrogate(s[i + 1])) {
      // Both halves go to the converter together, as it takes the two to make one character.
      out += to_utf8(s.substr(i, 2));
      ++i;
    } else if (c < 0x20 || c == 0x7F || high_surrogate(c) || low_surrogate(c)) {
      std::snprintf(buf, sizeof buf, "\\u%04X", static_cast<unsigned>(c));
      out += buf;
    } else {
      out += to_utf8(std::u16string(1, c));
    }
  }
  return out + "\"";
}

std::string token(const std::u16string& s) {
  return bare_ok(s) ? to_utf8(s) : quoted(s);
}

// Writes one table, type by type, so properties of different types that were mixed in a source
// come out grouped. Names get quotes only where needed.
void write_properties(std::ostringstream& o, const PropertySet& p, const char* indent) {
  for (const auto& [k, v] : p.integers) o << indent << "integer " << token(k) << ' ' << v << '\n';
  for (const auto& [k, v] : p.points)
    o << indent << "point " << token(k) << ' ' << v[0] << ' ' << v[1] << '\n';
  for (const auto& [k, v] : p.strings)
    o << indent << "string " << token(k) << ' ' << quoted(v) << '\n';
  for (const auto& [k, v] : p.pictures) {
    o << indent << "picture " << token(k) << ' ' << token(v.bitmap);
    for (std::uint16_t c : v.corners) o << ' ' << c;
    // The mode is always spelled out, so the output doesn't depend on the default.
    o << (v.stretch ? " stretch" : " tile") << '\n';
  }
  // The parts are 8-bit values, which a stream would print as characters. Widened to int, 65 comes
  // out as 65 and not as A.
  for (const auto& [k, v] : p.colors)
    o << indent << "color " << token(k) << ' ' << int{v.red} << ' ' << int{v.green} << ' '
      << int{v.blue} << '\n';
  for (const auto& [k, v] : p.fonts) o << indent << "font " << token(k) << ' ' << quoted(v) << '\n';
}

}  // namespace

std::string write_source(const SkinSource& s) {
  std::ostringstream o;
  o << "# metronome skin source\n";
  o << "application " << quoted(s.application) << '\n';
  o << "devices " << quoted(s.devices) << '\n';
  for (const auto& e : s.sizes) o << "size " << e[0] << ' ' << e[1] << '\n';
  for (const auto& b : s.bitmaps) o << "bitmap " << token(b) << '\n';
  for (const auto& f : s.fonts) o << "fontdesc " << quoted(f) << '\n';
  for (const FormDef& f : s.forms) {
    o << "\nform " << token(f.name) << '\n';
    // A form's own properties have to precede its controls: after a control line the parser would
    // give them to that control.
    write_properties(o, f.properties, "  ");
    for (const ControlDef& c : f.controls) {
      o << "  control " << token(c.name);
      // A kind that is set but empty is written as "", so that reading it back doesn't turn it
      // into no kind.
      if (c.kind) o << ' ' << (c.kind->empty() ? std::string("\"\"") : token(*c.kind));
      o << '\n';
      write_properties(o, c.properties, "    ");
    }
  }
  for (const KindDef& k : s.kinds) {
    o << "\nkind " << token(k.name) << '\n';
    write_properties(o, k.properties, "  ");
  }
  return o.str();
}

// ---- JSON ----

namespace {

using Json = nlohmann::ordered_json;

// Groups a table by property type. Indexing creates a group when its first property is stored, so
// a type with none is left out and an empty table gives {}.
Json json_properties(const PropertySet& p) {
  Json j = Json::object();
  for (const auto& [k, v] : p.integers) j["integer"][to_utf8(k)] = v;
  for (const auto& [k, v] : p.points) j["point"][to_utf8(k)] = {v[0], v[1]};
  for (const auto& [k, v] : p.strings) j["string"][to_utf8(k)] = to_utf8(v);
  for (const auto& [k, v] : p.pictures)
    j["picture"][to_utf8(k)] = {
        {"bitmap", to_utf8(v.bitmap)}, {"corners", v.corners}, {"stretch", v.stretch}};
  for (const auto& [k, v] : p.colors) j["color"][to_utf8(k)] = {v.red, v.green, v.blue};
  for (const auto& [k, v] : p.fonts) j["font"][to_utf8(k)] = to_utf8(v);
  return j;
}

}  // namespace

// Builds the whole document in memory and prints it indented by two. The ordered JSON type keeps
// keys in the order they are added here. Lists are set to an empty array first, because without
// elements they would otherwise print as null.
std::string write_json(const SkinSource& s) {
  Json j;
  j["application"] = to_utf8(s.application);
  j["devices"] = to_utf8(s.devices);
  j["sizes"] = Json::array();
  for (const auto& e : s.sizes) j["sizes"].push_back({e[0], e[1]});
  j["bitmaps"] = Json::array();
  for (const auto& b : s.bitmaps) j["bitmaps"].push_back(to_utf8(b));
  j["fonts"] = Json::array();
  for (const auto& f : s.fonts) j["fonts"].push_back(to_utf8(f));
  j["forms"] = Json::array();
  for (const FormDef& f : s.forms) {
    // The library makes an object of a braced list when each element is a pair that starts with a
    // string. Lists of plain numbers, as for sizes and colors, become arrays.
    Json form = {{"name", to_utf8(f.name)}, {"properties", json_properties(f.properties)}};
    form["controls"] = Json::array();
    for (const ControlDef& c : f.controls) {
      Json control = {{"name", to_utf8(c.name)}};
      // No kind becomes null and an empty one "", keeping the two apart as the source form does.
      control["kind"] = c.kind ? Json(to_utf8(*c.kind)) : Json(nullptr);
      control["properties"] = json_properties(c.properties);
      form["controls"].push_back(std::move(control));
    }
    j["forms"].push_back(std::move(form));
  }
  j["kinds"] = Json::array();
  for (const KindDef& k : s.kinds)
    j["kinds"].push_back(
        {{"name", to_utf8(k.name)}, {"properties", json_properties(k.properties)}});
  return j.dump(2) + "\n";
}

}  // namespace skintool
