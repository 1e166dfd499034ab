/*
 * Turns the text of a registry export file into a tree of keys and values for one root, and back.
 * Reading goes line by line in parse_file: key lines walk down the tree through Key::child, value
 * lines pass through parse_value_line and parse_data, and a bad line is left out while the rest is
 * still read. Writing starts in format_file and visits the tree depth first. Lookup, insertion and
 * output order all rest on one rule: the vectors of a Key stay sorted by folded name, so additions
 * must go through child or set_value.
 */
#include "platform/storage/registry_format.h"

#include <algorithm>
#include <cstdio>

#include "platform/core/text.h"

namespace platform::registry {
namespace {

// The header format_file writes; parse_file takes either of the two, compared exactly, case
// included.
constexpr std::string_view kHeader = "Windows Registry Editor Version 5.00";
constexpr std::string_view kHeaderOld = "REGEDIT4";

// Maps one UTF-16 unit to one unit, so folding never changes a name's length and two names can be
// compared unit by unit. Surrogates and letters outside the listed ranges stay as they are.
char16_t fold_char(char16_t c) {
  if (c >= u'A' && c <= u'Z') return c + 32;
  if (c < 0x80) return c;
  // 0xD7 is the multiplication sign, not a letter; adding 32 would make it equal to the division
  // sign 0xF7.
  if ((c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 32;  // Latin-1
  // The lower-case partner lies back in Latin-1. The even-upper rule below would give 0x179,
  // another letter.
  if (c == 0x178) return 0xFF;
  if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x131 && c != 0x138 && c != 0x149 &&
      c != 0x17F) {
    // Latin Extended-A pairs: even upper / odd lower, except the block 0x139..0x148 and
    // 0x179..0x17E, which pair odd upper / even lower.
    const bool odd_upper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    // For example 0x139 folds to 0x13A, while in the even-upper part 0x100 folds to 0x101.
    if (odd_upper) return (c & 1) ? c + 1 : c;
    return (c & 1) ? c : c + 1;
  }
  if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 32;  // Greek
  if (c >= 0x410 && c <= 0x42F) return c + 32;                // Cyrillic
  if (c >= 0x400 && c <= 0x40F) return c + 80;
  return c;
}

bool is_hex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
// Needs a character that passed is_hex; any other gives a meaningless number.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  // Dropping "\r" here is what lets files with CRLF line ends parse like those with LF.
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

bool iequal_ascii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x -= 32;
    if (y >= 'a' && y <= 'z') y -= 32;
    if (x != y) return false;
  }
  return true;
}

// Reads a quoted string starting at s[pos] == '"'; only \\ and \" are escapes.
bool read_quoted(std::string_view s, std::size_t& pos, std::string& out, std::string& error) {
  // Steps over the opening quote. On success pos ends just past the closing quote, where the
  // caller goes on; on failure pos and out hold partial results.
  ++pos;
  while (pos < s.size()) {
    const char c = s[pos++];
    if (c == '"') return true;
    if (c == '\\') {
      if (pos >= s.size() || (s[pos] != '\\' && s[pos] != '"')) {
        error = "unknown escape in a quoted string";
        return false;
      }
      out.push_back(s[pos++]);
    } else {
      out.push_back(c);
    }
  }
  error = "missing closing quote";
  return false;
}

std::vector<std::uint8_t> utf16le_with_terminator(std::u16string_view text) {
  std::vector<std::uint8_t> out = utf16le_bytes(text);
  out.push_back(0);
  out.push_back(0);
  return out;
}

// Reads bytes of one or two hex digits with commas between them, appending to out. An empty list
// is valid and gives no bytes; on an error the bytes read so far stay in out.
bool parse_hex_bytes(std::string_view s, std::vector<std::uint8_t>& out, std::string& error) {
  std::size_t pos = 0;
  auto skip_space = [&] {
    while (pos < s.size() && (s[pos] == ' ' || s[pos] == '\t')) ++pos;
  };
  skip_space();
  if (pos == s.size()) return true;
  for (;;) {
    skip_space();
    std::size_t digits = 0;
    int v = 0;
    // Stops after two digits, so "123" reads 0x12 and then fails for want of a comma.
    while (pos < s.size() && is_hex(s[pos]) && digits < 2)
      v = v * 16 + hex_value(s[pos++]), ++digits;
    if (digits == 0) {
      error = "expected a hex byte";
      return false;
    }
    out.push_back(static_cast<std::uint8_t>(v));
    skip_space();
    if (pos == s.size()) return true;
    if (s[pos] != ',') {
      error = "expected a comma between hex bytes";
      return false;
    }
    // A comma promises another byte, so a list ending in one fails on the next turn.
    ++pos;
  }
}

// Parses what follows "=" of a value line.
bool parse_data(std::string_view s, Value& v, std::string& error) {
  if (!s.empty() && s[0] == '"') {
    std::size_t pos = 0;
    std::string text;
    if (!read_quoted(s, pos, text, error)) return false;
    // pos is now past the closing quote; only blanks may follow it.
    if (!trim(s.substr(pos)).empty()) {
      error = "unexpected text after the string";
      return false;
    }
    v.type = type::string;
    v.data = utf16le_with_terminator(utf8_to_utf16(text));
    return true;
  }
  if (s.substr(0, 6) == "dword:") {
    const std::string_view digits = trim(s.substr(6));
    if (digits.empty() || digits.size() > 8 || !std::all_of(digits.begin(), digits.end(), is_hex)) {
      error = "a dword needs 1 to 8 hex digits";
      return false;
    }
    std::uint32_t n = 0;
    for (char c : digits) n = n * 16 + static_cast<std::uint32_t>(hex_value(c));
    v.type = type::dword;
    // Stored low byte first whatever the host's byte order: "dword:0000012c" is 300 and becomes 2c
    // 01 00 00.
    v.data = {static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8),
              static_cast<std::uint8_t>(n >> 16), static_cast<std::uint8_t>(n >> 24)};
    return true;
  }
  if (s.substr(0, 4) == "hex:") {
    v.type = type::binary;
    v.data.clear();
    return parse_hex_bytes(s.substr(4), v.data, error);
  }
  if (s.substr(0, 4) == "hex(") {
    std::size_t pos = 4;
    std::uint32_t t = 0;
    std::size_t digits = 0;
    while (pos < s.size() && is_hex(s[pos])) {
      t = t * 16 + static_cast<std::uint32_t>(hex_value(s[pos++]));
      // The ninth digit ends the loop and is refused below, so a type that no longer fits 32 bits
      // is never stored.
      if (++digits > 8) break;
    }
    if (digits == 0 || digits > 8 || s.substr(pos, 2) != "):") {
      error = "expected hex(type):";
      return false;
    }
    // The bytes are taken as listed for any type number: hex(1) gets no terminator added and
    // hex(4) need not have four bytes.
    v.type = t;
    v.data.clear();
    return parse_hex_bytes(s.substr(pos + 2), v.data, error);
  }
  error = "unknown value data (expected \"text\", dword:, hex: or hex(type):)";
  return false;
}

// Needs a non-empty line, since it looks at line[0] at once; parse_file skips empty lines first.
// Both @ and an empty quoted name give the empty name of the default value.
bool parse_value_line(std::string_view line, Value& v, std::string& error) {
  std::size_t pos = 0;
  std::string name;
  if (line[0] == '@') {
    pos = 1;
  } else if (line[0] == '"') {
    if (!read_quoted(line, pos, name, error)) return false;
  } else {
    error = "expected a [key], a \"name\"= or @=";
    return false;
  }
  v.name = utf8_to_utf16(name);
  if (!valid_value_name(v.name)) {
    error = "the value name holds a control character";
    return false;
  }
  const std::string_view rest = trim(line.substr(pos));
  if (rest.empty() || rest[0] != '=') {
    error = "expected = after the value name";
    return false;
  }
  return parse_data(trim(rest.substr(1)), v, error);
}

// Tells whether a value can be written as quoted text and read back to the same type and bytes.
// Whatever fails here is written as hex instead, so no byte is lost.
bool representable_string(const Value& v, std::u16string& text) {
  if (v.type != type::string || v.data.size() < 2 || v.data.size() % 2 != 0) return false;
  // Units before the terminator: 41 00 00 00 is four bytes, so n is 1 and the zero unit is checked
  // at bytes 2 and 3.
  const std::size_t n = v.data.size() / 2 - 1;
  if (v.data[2 * n] != 0 || v.data[2 * n + 1] != 0) return false;
  text.clear();
  for (std::size_t i = 0; i < n; ++i) {
    const char16_t c = static_cast<char16_t>(v.data[2 * i] | (v.data[2 * i + 1] << 8));
    // Also refuses a zero unit inside the text, and a line feed, which would split the value over
    // two lines of the file.
    if (c < 0x20 || c == 0x7F) return false;
    text.push_back(c);
  }
  return utf8_to_utf16(utf16_to_utf8(text)) == text;  // no lone surrogates
}

// Escapes just the two characters read_quoted unescapes. The closing quote also keeps text that
// ends in a backslash from looking like a continued line.
void append_quoted(std::string& out, std::u16string_view text) {
  out.push_back('"');
  for (char c : utf16_to_utf8(text)) {
    if (c == '"' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  out.push_back('"');
}

void append_hex(std::string& out, const std::vector<std::uint8_t>& data) {
  char buf[4];
  for (std::size_t i = 0; i < data.size(); ++i) {
    std::snprintf(buf, sizeof buf, "%02x", data[i]);
    out += buf;
    if (i + 1 < data.size()) {
      out.push_back(',');
      // Breaks after every 24th byte, but only when another follows, so the last line never ends
      // in a backslash. The break comes after the comma, and parse_file trims the indent, so the
      // joined list reads as one.
      if ((i + 1) % 24 == 0) out += "\\\n  ";
    }
  }
}

void append_value(std::string& out, const Value& v) {
  if (v.name.empty()) {
    out.push_back('@');
  } else {
    append_quoted(out, v.name);
  }
  out.push_back('=');
  std::u16string text;
  char buf[32];
  if (representable_string(v, text)) {
    // A dword value with other than four bytes does not fit the short form and falls through to
    // hex(4).
    append_quoted(out, text);
  } else if (v.type == type::dword && v.data.size() == 4) {
    // The top byte is widened to unsigned before the shift, as a byte of 0x80 or more would
    // otherwise reach the sign bit of an int.
    const std::uint32_t n = v.data[0] | (v.data[1] << 8) | (v.data[2] << 16) |
                            (static_cast<std::uint32_t>(v.data[3]) << 24);
    std::snprintf(buf, sizeof buf, "dword:%08x", n);
    out += buf;
  } else {
    if (v.type == type::binary) {
      out += "hex:";
    } else {
      std::snprintf(buf, sizeof buf, "hex(%x):", v.type);
      out += buf;
    }
    append_hex(out, v.data);
  }
  out.push_back('\n');
}

// Writes a key before its children, each section with its full path. Names go out unchecked, so
// they must already satisfy valid_key_name and valid_value_name.
void append_key(std::string& out, const Key& k, const std::string& path, bool is_root) {
  // A key without values still gets its section, or it would vanish at the next read. The root
  // exists anyway and is written only when it has values.
  if (!is_root || !k.values.empty()) {
    out += "[" + path + "]\n";
    for (const Value& v : k.values) append_value(out, v);
    out.push_back('\n');
  }
  for (const Key& c : k.children) append_key(out, c, path + "\\" + utf16_to_utf8(c.name), false);
}

}  // namespace

const char* root_name(Root r) {
  switch (r) {
    case Root::classes_root:
      return "HKEY_CLASSES_ROOT";
    case Root::local_machine:
      return "HKEY_LOCAL_MACHINE";
    case Root::users:
      return "HKEY_USERS";
    case Root::current_user:
      break;
  }
  return "HKEY_CURRENT_USER";
}

std::u16string fold_name(std::u16string_view name) {
  std::u16string out(name);
  for (char16_t& c : out) c = fold_char(c);
  return out;
}

// An empty name passes, as it stands for the default value. The round trip through UTF-8 catches
// names the file could not give back unchanged.
bool valid_value_name(std::u16string_view name) {
  for (char16_t c : name)
    if (c < 0x20 || c == 0x7F) return false;
  const std::u16string s(name);
  return utf8_to_utf16(utf16_to_utf8(s)) == s;
}

// A backslash separates the components of a path, so in a name it would read back as two nested
// keys.
bool valid_key_name(std::u16string_view name) {
  return !name.empty() && name.find(u'\\') == std::u16string_view::npos && valid_value_name(name);
}

namespace {

// Orders names by their folded form without building it.
int fold_compare(std::u16string_view a, std::u16string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const char16_t x = fold_char(a[i]), y = fold_char(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  // With an equal common part the shorter name comes first: "Log" sorts before "Logs".
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// Binary search for the first item not less than n: the match if there is one, else the place to
// insert. Callers must still compare the names for equality.
template <class Vec>
auto lower_bound_by_name(Vec& v, std::u16string_view n) {
  return std::lower_bound(v.begin(), v.end(), n, [](const auto& item, std::u16string_view x) {
    return fold_compare(item.name, x) < 0;
  });
}

}  // namespace

// The pointer goes into the children vector, so adding or removing a child of this key can
// invalidate it.
const Key* Key::find_child(std::u16string_view n) const {
  auto it = lower_bound_by_name(children, n);
  return it != children.end() && fold_compare(it->name, n) == 0 ? &*it : nullptr;
}

Key* Key::find_child(std::u16string_view n) {
  return const_cast<Key*>(static_cast<const Key*>(this)->find_child(n));
}

// Inserting at the position found keeps the order. The reference holds only until this key's
// children change again, and an existing key keeps the case it was first given.
Key& Key::child(std::u16string_view n) {
  auto it = lower_bound_by_name(children, n);
  if (it != children.end() && fold_compare(it->name, n) == 0) return *it;
  Key k;
  k.name = std::u16string(n);
  return *children.insert(it, std::move(k));
}

const Value* Key::find_value(std::u16string_view n) const {
  auto it = lower_bound_by_name(values, n);
  return it != values.end() && fold_compare(it->name, n) == 0 ? &*it : nullptr;
}

// The place is looked up before v is moved from. When the name exists, only type and data are
// replaced, so its first spelling stays.
bool Key::set_value(Value v) {
  auto it = lower_bound_by_name(values, v.name);
  if (it != values.end() && fold_compare(it->name, v.name) == 0) {
    if (it->type == v.type && it->data == v.data) return false;
    it->type = v.type;
    it->data = std::move(v.data);
    return true;
  }
  values.insert(it, std::move(v));
  return true;
}

ParseResult parse_file(std::string_view bytes, Root root) {
  ParseResult r;
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  const std::string_view root_text = root_name(root);
  bool header_seen = false;
  Key* current = nullptr;  // the section being read; null before one, or after a bad one
  int line_no = 0;
  std::size_t pos = 0;
  // Keeps only the first error; later bad lines are dropped without a report.
  auto fail = [&](int line, std::string what) {
    if (r.error_line == 0) {
      r.error_line = line;
      r.error = std::move(what);
    }
  };
  while (pos < bytes.size()) {
    // Without a final newline find returns npos, and the end of the text bounds the last line.
    const std::size_t end = std::min(bytes.find('\n', pos), bytes.size());
    std::string_view raw = bytes.substr(pos, end - pos);
    pos = end + 1;
    // Errors in a continued value are reported at the line it starts on, while line_no moves on
    // over the lines joined to it.
    const int first_line = ++line_no;
    std::string_view line = trim(raw);
    std::string joined;
    // A hex list goes on over the following lines while a line ends with "\". A comment or a
    // key line never goes on, and a line that starts a key or a value is never a continuation.
    if (!line.empty() && line.back() == '\\' && line[0] != '[' && line[0] != ';') {
      joined.assign(line.substr(0, line.size() - 1));
      bool closed = false;
      bool cut = false;
      while (pos < bytes.size()) {
        const std::size_t e = std::min(bytes.find('\n', pos), bytes.size());
        std::string_view next = trim(bytes.substr(pos, e - pos));
        if (!next.empty() && (next[0] == '[' || next[0] == '"' || next[0] == '@')) {
          cut = true;  // left for the loop to read as the line it is
          break;
        }
        // Reached only once the line is known to belong to the list; until then pos stays put, so
        // a key or value line found here is not swallowed.
        pos = e + 1;
        ++line_no;
        if (!next.empty() && next.back() == '\\') {
          joined.append(next.substr(0, next.size() - 1));
        } else {
          joined.append(next);
          closed = true;
          break;
        }
      }
      if (cut) {
        fail(first_line, "the value goes on with \"\\\" but the next line starts a key or a value");
        continue;
      }
      if (!closed) {
        fail(first_line, "the value goes on past the end of the file");
        break;
      }
      // line now views joined, which is declared outside this block so that it lives until the
      // line has been handled.
      line = joined;
    }
    if (line.empty() || line[0] == ';') continue;
    if (!header_seen) {
      if (line != kHeader && line != kHeaderOld) {
        fail(first_line, "the first line is not \"" + std::string(kHeader) + "\"");
      }
      header_seen = true;
      if (r.error_line == first_line) {
        // Not a header at all: read the line again as content.
      } else {
        continue;
      }
    }
    if (line[0] == '[') {
      // Cleared before any check, so the values below a bad key line are refused instead of
      // landing in the key before it.
      current = nullptr;
      // This also refuses a lone "[", so the line has at least two characters when the brackets
      // are cut off.
      if (line.back() != ']') {
        fail(first_line, "a key line must end with ]");
        continue;
      }
      const std::string_view path = line.substr(1, line.size() - 2);
      // The root name must end at a backslash or at the end of the path; a longer name that merely
      // begins with it is another key.
      if (!iequal_ascii(path.substr(0, root_text.size()), root_text) ||
          (path.size() > root_text.size() && path[root_text.size()] != '\\')) {
        fail(first_line, "the key is not under " + std::string(root_text));
        continue;
      }
      std::vector<std::u16string> names;
      bool ok = true;
      std::size_t p = root_text.size();
      // p stands on a backslash at each turn. For "HKEY_USERS\A\B" it goes from 10 to 12 to 14,
      // giving "A" and "B"; a doubled or trailing backslash gives an empty name, which is refused.
      while (p < path.size() && ok) {
        const std::size_t q = std::min(path.find('\\', p + 1), path.size());
        names.push_back(utf8_to_utf16(path.substr(p + 1, q - p - 1)));
        ok = valid_key_name(names.back()) && names.size() <= kMaxKeyDepth;
        p = q;
      }
      if (!ok) {
        fail(first_line, names.size() > kMaxKeyDepth
                             ? "keys nested deeper than " + std::to_string(kMaxKeyDepth) + " levels"
                             : "empty key name, or a control character in one");
        continue;
      }
      // The tree is touched only after the whole path has passed, so a bad line leaves no
      // half-made keys. A section that appears twice adds to the same key.
      Key* k = &r.root;
      for (const auto& name : names) k = &k->child(name);
      current = k;
      continue;
    }
    Value v;
    std::string error;
    if (!parse_value_line(line, v, error)) {
      fail(first_line, error);
      continue;
    }
    if (current == nullptr) {
      fail(first_line, "a value outside of a valid [key]");
      continue;
    }
    // When a name repeats within a key, the last line's data wins. The pointer stays valid because
    // children are added only by key lines, which set it anew.
    current->set_value(std::move(v));
  }
  return r;
}

std::string format_file(const Key& root, Root r) {
  std::string out(kHeader);
  out += "\n\n";
  // Starts the path with the root's full name, the same text parse_file demands when given the
  // same root.
  append_key(out, root, root_name(r), true);
  return out;
}

}  // namespace platform::registry
