/*
 * Reads, checks and searches a skin image in place, from the header down to single table records.
 * SkinImage turns offsets into bounded reads, and the header, structure and search code reads
 * through it. validate_skin and skin_problems first require a valid header, then let a Validator
 * follow the forms tree into the controls trees and after that the kinds tree, with shared marks
 * so that common parts are checked once. The searches rely on ordinal name order: smaller names to
 * the left in a tree and earlier in a table.
 */
#include "skin/skin_image.h"

#include <algorithm>
#include <climits>
#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/core/text.h"

namespace zazaviz {

namespace skin {

// Returns -1, 0 or 1. When one name is a prefix of the other the lengths decide, so "ab" against
// "abc" gives -1.
int compare_ordinal(std::u16string_view a, std::u16string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const auto x = static_cast<std::uint16_t>(a[i]);
    const auto y = static_cast<std::uint16_t>(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

// Scans backwards once for the last zero unit at an even offset, so that string_ok needs no scan
// of its own. In a 10-byte image whose last zero unit is at 4, zero_end_ becomes 6: a string may
// start at 4 (an empty one) but not at 6. An odd last byte is left out of the scan.
SkinImage::SkinImage(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {
  for (std::size_t off = size & ~std::size_t{1}; off >= 2; off -= 2) {
    if (data_[off - 2] == 0 && data_[off - 1] == 0) {
      zero_end_ = off;
      break;
    }
  }
}

// Puts the value together byte by byte, low byte first, so neither the host's byte order nor the
// alignment of off matters. The bytes 1C 02 give 0x021C, which is 540.
std::uint16_t SkinImage::u16(std::uint32_t off) const {
  if (!contains(off, 2)) return 0;
  return static_cast<std::uint16_t>(data_[off] | (data_[off + 1] << 8));
}

std::uint32_t SkinImage::u32(std::uint32_t off) const {
  if (!contains(off, 4)) return 0;
  return static_cast<std::uint32_t>(data_[off]) |
         (static_cast<std::uint32_t>(data_[off + 1]) << 8) |
         (static_cast<std::uint32_t>(data_[off + 2]) << 16) |
         (static_cast<std::uint32_t>(data_[off + 3]) << 24);
}

bool SkinImage::string_ok(std::uint32_t off) const {
  return off % 2 == 0 && off < zero_end_;
}

std::u16string SkinImage::string_at(std::uint32_t off) const {
  std::u16string s;
  // The position is 64 bits wide so that stepping past an offset near UINT32_MAX leaves the image
  // instead of wrapping round to its start.
  for (std::uint64_t p = off; contains(p, 2); p += 2) {
    const char16_t c = static_cast<char16_t>(u16(static_cast<std::uint32_t>(p)));
    if (c == 0) break;
    s.push_back(c);
  }
  return s;
}

// Gives the same sign as compare_ordinal(want, stored string), which tree_search and table_search
// use to pick a side. The end of the image counts as a terminator, so an offset outside the image
// compares as an empty string.
int SkinImage::compare(std::u16string_view want, std::uint32_t off) const {
  std::uint64_t p = off;
  for (std::size_t i = 0;; ++i, p += 2) {
    const std::uint16_t have = contains(p, 2) ? u16(static_cast<std::uint32_t>(p)) : 0;
    if (i == want.size()) return have == 0 ? 0 : -1;
    if (have == 0) return 1;
    const auto w = static_cast<std::uint16_t>(want[i]);
    if (w != have) return w < have ? -1 : 1;
  }
}

// Needs no terminator after the prefix, and an empty prefix matches at any offset, even one
// outside the image.
bool SkinImage::starts_with(std::uint32_t off, std::u16string_view prefix) const {
  std::uint64_t p = off;
  for (std::size_t i = 0; i < prefix.size(); ++i, p += 2) {
    if (!contains(p, 2)) return false;
    if (u16(static_cast<std::uint32_t>(p)) != static_cast<std::uint16_t>(prefix[i])) return false;
  }
  return true;
}

// ---- Header ----

namespace {

// A zero unit within the 32 units, and nothing but zeros after it.
bool fixed_text_ok(const SkinImage& image, std::uint32_t off) {
  // The text can be at most 31 units long: if all 32 are nonzero, i reaches kTextUnits and the
  // field is refused.
  int i = 0;
  while (i < kTextUnits && image.u16(off + 2 * i) != 0) ++i;
  if (i == kTextUnits) return false;
  for (; i < kTextUnits; ++i)
    if (image.u16(off + 2 * i) != 0) return false;
  return true;
}

}  // namespace

bool header_valid(const SkinImage& image) {
  // With 540 bytes present every fixed header field lies inside the image: the size table runs
  // from 92 to 92 + 32 * 12 = 476, and the device letters from there to 476 + 2 * 32 = 540.
  if (image.size() < kHeaderSize) return false;
  if (!fixed_text_ok(image, kAppNameOffset) || !fixed_text_ok(image, kDevicesOffset)) return false;
  for (int i = 0; i < 4; ++i)
    if (image.u16(kMagicOffset + 2 * i) != kMagic[i]) return false;
  return true;
}

std::u16string fixed_text(const SkinImage& image, std::uint32_t off) {
  std::u16string s;
  for (int i = 0; i < kTextUnits; ++i) {
    const char16_t c = static_cast<char16_t>(image.u16(off + 2 * i));
    if (c == 0) break;
    s.push_back(c);
  }
  return s;
}

// Reads the first 8 bytes of the 12-byte entry j, which must be from 0 to kSizeEntries - 1. Entry
// 31 starts at 92 + 12 * 31 = 464.
SizeEntry size_entry(const SkinImage& image, int j) {
  const std::uint32_t off = kSizeTableOffset + kSizeEntryBytes * static_cast<std::uint32_t>(j);
  return {image.i32(off), image.i32(off + 4)};
}

// Letter case counts but position does not: "PS" and "SP" admit both kinds of device, while "s"
// admits neither.
bool devices_suit(std::u16string_view letters, bool smartphone) {
  return letters.empty() || letters.find(smartphone ? u'S' : u'P') != std::u16string_view::npos;
}

// Runs the cheap identity tests before the size tests. If the header, device letters or
// application name do not suit, scale is left unwritten; past that point it holds 1 unless an
// exact fit is found, even when the result is false.
bool header_check(const SkinImage& image, std::u16string_view app_name, bool smartphone,
                  std::int32_t w, std::int32_t h, int* scale) {
  if (!header_valid(image)) return false;
  if (!devices_suit(fixed_text(image, kDevicesOffset), smartphone)) return false;
  if (!app_name.empty() && fixed_text(image, kAppNameOffset) != app_name) return false;
  if (scale) *scale = 1;
  if (w == 0 && h == 0) return true;
  // The multiplier is the outer loop, so the smallest one that fits wins. For a 480x640 screen and
  // the entries 240x320 and 480x640, i = 1 already matches the second entry and the scale is 1;
  // with 240x320 alone it is 2.
  for (int i = 1; i <= 4; ++i) {
    for (int j = 0; j < kSizeEntries; ++j) {
      const SizeEntry e = size_entry(image, j);
      // 64-bit products: a hostile size table must not overflow.
      if (std::int64_t{i} * e.width == w && std::int64_t{i} * e.height == h) {
        if (scale) *scale = i;
        return true;
      }
    }
  }
  // A first entry of 0x0 makes the skin fit any screen, at scale 1.
  const SizeEntry first = size_entry(image, 0);
  return first.width == 0 && first.height == 0;
}

// Always yields 1 to 4. Device letters matter only to the exact fit through header_check; a skin
// they exclude still goes through the best-fit search below.
int choose_scale(const SkinImage& image, bool smartphone, std::int32_t w, std::int32_t h) {
  int scale = 1;
  if (w == 0 && h == 0) return scale;
  const SizeEntry first = size_entry(image, 0);
  if (first.width == 0 || first.height == 0) return scale;
  if (header_check(image, u"", smartphone, w, h, &scale)) return scale;
  scale = 1;
  const std::int64_t W = w, H = h;
  // The score dw * H + dh puts the width left over first and uses the height left over to break
  // ties. The starting value is the score of a 0x0 entry, (W * H) + H, and the comparison is
  // strict, so unused zero entries never win.
  std::int64_t best = (W + 1) * H;
  for (int i = 1; i <= 4; ++i) {
    for (int j = 0; j < kSizeEntries; ++j) {
      const SizeEntry e = size_entry(image, j);
      const std::int64_t dw = W - i * std::int64_t{e.width};
      const std::int64_t dh = H - i * std::int64_t{e.height};
      // Only sizes that fit on the screen compete. On 480x800 an entry of 240x320 scores 240 * 800
      // + 480 = 192480 at scale 1 and 0 * 800 + 160 = 160 at scale 2; at scale 3 dw is -240 and it
      // drops out. The result is 2.
      if (dw * H >= 0 && dh >= 0 && dw * H + dh < best) {
        best = dw * H + dh;
        scale = i;
      }
    }
  }
  return scale;
}

// ---- Structure ----

namespace {

// Stops at the first problem, or (collecting) records each distinct problem once and goes on
// where that is meaningful. Each distinct table range is checked once, and a controls tree whose
// root lies in one walked before is a subtree of a tree already checked: hostile images that
// share one controls tree among many forms, or one table among many nodes, cost no more than
// the bytes they hold.
class Validator {
 public:
  // Keeps one mark per four bytes of image, since nodes start on multiples of 4; the extra element
  // covers a remainder and an empty image.
  Validator(const SkinImage& image, bool collect)
      : image_(image),
        collect_(collect),
        form_seen_(image.size() / 4 + 1, false),
        seen_(image.size() / 4 + 1, 0) {}

  // A Validator serves for one walk: the marks stay set, so a second walk would report the forms
  // root as reached twice.
  std::string run() {
    walk();
    return problems_.empty() ? std::string() : problems_.front();
  }
  std::vector<std::string> problems() {
    walk();
    return std::move(problems_);
  }
  ValidationCounts counts() const { return counts_; }

 private:
  void walk() {
    const std::int32_t p = image_.i32(kPictureCountOffset);
    const std::int32_t f = image_.i32(kFontCountOffset);
    if (p < 0 && !fail("negative picture count")) return;
    if (f < 0 && !fail("negative font count")) return;
    // When collecting, a negative count has been recorded and the walk goes on with 0, which makes
    // every picture or font index found later count as out of range.
    pictures_ = std::max(p, 0);
    fonts_ = std::max(f, 0);
    if (pictures_ > 0 || fonts_ > 0) {
      std::uint64_t off = image_.u32(kNameListOffset);
      const std::uint64_t names =
          std::uint64_t{static_cast<std::uint32_t>(pictures_)} + static_cast<std::uint32_t>(fonts_);
      // The counts may claim billions of names, but each one moves off on by at least 2 bytes, so
      // the loop soon runs past the last terminator and stops.
      for (std::uint64_t i = 0; i < names; ++i) {
        if (off > UINT32_MAX || !image_.string_ok(static_cast<std::uint32_t>(off))) {
          if (!fail("name list outside the image")) return;
          break;
        }
        // The next name follows directly after the terminator: a three-letter name at 100 takes 2
        // * (3 + 1) = 8 bytes, so the next is at 108.
        off += 2 * (image_.string_at(static_cast<std::uint32_t>(off)).size() + 1);
      }
    }
    const std::uint32_t forms = image_.u32(kFormsRootOffset);
    if (forms == 0) {
      if (!fail("no forms tree")) return;
    } else if (!tree(forms, true)) {
      return;
    }
    const std::uint32_t kinds = image_.u32(kKindsRootOffset);
    // The result can be dropped because a failure is already in problems_, which is what the next
    // step looks at.
    if (kinds != 0) tree(kinds, false);
    if (problems_.empty()) template_circles();
  }

  // A panel builds its children from the form its "FormTemplate" names; a form that reaches
  // itself that way would be built without end. Runs on well-formed trees only. Each distinct
  // controls tree is read once, and the whole search reads at most one node per four bytes of
  // the image (beyond that it gives up, finding nothing: the panels refuse a circle anyway).
  void template_circles() {
    std::map<std::u16string, std::vector<std::u16string>> uses;  // form name -> templates
    std::unordered_map<std::uint32_t, std::vector<std::u16string>> by_root;
    std::size_t budget = image_.size() / 4 + 1;
    std::vector<std::uint32_t> forms{image_.u32(kFormsRootOffset)};
    while (!forms.empty()) {
      const std::uint32_t form = forms.back();
      forms.pop_back();
      if (form == 0) continue;
      if (budget-- == 0) return;
      forms.push_back(image_.u32(form + kNodeRight));
      forms.push_back(image_.u32(form + kNodeLeft));
      const std::uint32_t root = image_.u32(form + kFormControlsRoot);
      // Forms that share a controls root reuse its list of templates. A root of 0 gets an empty
      // list, as the inner walk skips node 0.
      auto [found, fresh] = by_root.try_emplace(root);
      if (fresh) {
        std::vector<std::uint32_t> stack{root};
        while (!stack.empty()) {
          const std::uint32_t node = stack.back();
          stack.pop_back();
          if (node == 0) continue;
          if (budget-- == 0) return;
          stack.push_back(image_.u32(node + kNodeRight));
          stack.push_back(image_.u32(node + kNodeLeft));
          if (const std::uint32_t r = table_search(image_, node, Table::kString, u"FormTemplate"))
            found->second.push_back(image_.string_at(image_.u16(r + 2)));
        }
      }
      // Forms of the same name are merged into one entry, since templates refer to forms by name
      // alone.
      std::vector<std::u16string>& list = uses[image_.string_at(image_.u32(form + kNodeName))];
      list.insert(list.end(), found->second.begin(), found->second.end());
    }
    // Depth-first over form names; a name met again on the current path closes a circle.
    enum Mark { kNew, kOnPath, kDone };
    std::map<std::u16string, Mark> mark;
    for (const auto& [start, ignored] : uses) {
      if (mark[start] != kNew) continue;
      std::vector<std::pair<std::u16string, std::size_t>> path{{start, 0}};
      mark[start] = kOnPath;
      while (!path.empty()) {
        auto& [name, next] = path.back();
        const auto it = uses.find(name);
        // A template name that no form carries has nothing to follow, so it is finished at once
        // like a form whose templates are all done.
        if (it == uses.end() || next == it->second.size()) {
          // The mark must be set before the pop, because name refers into the path entry that the
          // pop destroys.
          mark[name] = kDone;
          path.pop_back();
          continue;
        }
        const std::u16string target = it->second[next++];
        const Mark m = mark[target];
        // If A uses B and B uses A, the path is A, B when the target A turns up on it, and the
        // text reads "A > B > A". Steps before the target only lead to the circle and are left
        // out.
        if (m == kOnPath) {
          std::string circle;
          bool in = false;
          for (const auto& step : path) {
            in = in || step.first == target;
            if (in) circle += platform::utf16_to_utf8(step.first) + " > ";
          }
          fail("form templates in a circle: " + circle + platform::utf16_to_utf8(target));
          return;
        }
        if (m == kNew) {
          mark[target] = kOnPath;
          path.emplace_back(target, 0);
        }
      }
    }
  }

  // Records the problem; true when the walk goes on.
  bool fail(const std::string& why) {
    // Equal texts are kept once, so a thousand nodes with the same fault add a single line.
    if (std::find(problems_.begin(), problems_.end(), why) == problems_.end())
      problems_.push_back(why);
    return collect_;
  }

  bool short_string(std::uint32_t off16) {
    // 16-bit offsets can only name the first 65536 bytes; the field width guarantees that.
    return image_.string_ok(off16);
  }

  bool tables(std::uint32_t node) {
    for (int t = 0; t < kTableCount; ++t) {
      const Table table = static_cast<Table>(t);
      const std::uint32_t first = table_first(image_, node, table);
      const std::uint32_t past = table_past(image_, node, table);
      // An empty table passes whatever its offset is, as nothing will be read from it.
      if (first == past) continue;
      // The checks depend on nothing but the table's kind and range.
      if (!checked_[t].insert(std::uint64_t{first} << 32 | past).second) continue;
      if (!table_records(table, first, past)) return false;
    }
    return true;
  }

  // The range checks come first because the record loop depends on them: past - first would wrap
  // if past were smaller. A failed range check ends this table only; when collecting, fail returns
  // true and the node's other tables are still checked.
  bool table_records(Table table, std::uint32_t first, std::uint32_t past) {
    const std::uint32_t rs = record_size(table);
    if (past < first || !image_.contains(first, past - first))
      return fail("table outside the image");
    if (first % table_alignment(table) != 0) return fail("misaligned table");
    if ((past - first) % rs != 0) return fail("table length not a multiple of its record size");
    for (std::uint32_t r = first; r < past; r += rs) {
      ++counts_.records;
      if (!short_string(image_.u16(r)) && !fail("property name outside the image")) return false;
      switch (table) {
        case Table::kString:
          if (!short_string(image_.u16(r + 2)) && !fail("string value outside the image"))
            return false;
          break;
        case Table::kPicture:
          // The index is the single byte at 18 of the 20-byte record and counts from 0, so with 3
          // pictures the values 0 to 2 pass.
          if (image_.u8(r + 18) >= pictures_ && !fail("picture index out of range")) return false;
          break;
        case Table::kFont: {
          const std::int32_t v = image_.i32(r + 4);
          if ((v < 0 || v >= fonts_) && !fail("font index out of range")) return false;
          break;
        }
        default:
          break;
      }
    }
    return true;
  }

  // Walks one tree without recursion; a node reached twice means the tree is not a tree. Forms
  // nodes and controls-tree nodes keep separate marks, and each controls tree its own epoch.
  bool tree(std::uint32_t root, bool forms) {
    if (!forms && root % 4 == 0 && root / 4 < seen_.size() && seen_[root / 4] != 0)
      return true;  // inside a tree walked already
    // A new epoch tells nodes met in this tree from nodes met in earlier ones. Nested calls from
    // form_part raise it during the forms walk, which does no harm there because forms use
    // form_seen_ instead.
    ++epoch_;
    std::vector<std::uint32_t> stack{root};
    while (!stack.empty()) {
      const std::uint32_t node = stack.back();
      stack.pop_back();
      // This must precede the marks: alignment gives each node its own slot, and being inside the
      // image keeps node / 4 within the vectors.
      if (node % 4 != 0 || !image_.contains(node, forms ? kFormNodeSize : kNodeSize)) {
        if (!fail("tree node outside the image")) return false;
        continue;
      }
      if (forms ? form_seen_[node / 4] : seen_[node / 4] == epoch_) {
        if (!fail("tree node reached twice")) return false;
        continue;
      }
      // Suppose a tree rooted at B was walked first and a larger tree containing B comes later.
      // B's nodes then carry an older epoch, so they are followed again but not checked or counted
      // again. The value must be taken before the mark is overwritten below.
      const bool checked = !forms && seen_[node / 4] != 0;  // by a tree walked before
      if (forms)
        form_seen_[node / 4] = true;
      else
        seen_[node / 4] = epoch_;
      if (checked) {
        // Its own checks are done; the walk goes on only to find a node reached twice.
        push_children(stack, node);
        continue;
      }
      ++counts_.nodes;
      if (!image_.string_ok(image_.u32(node + kNodeName)) && !fail("node name outside the image"))
        return false;
      if (!tables(node)) return false;
      if (forms && !form_part(node)) return false;
      push_children(stack, node);
    }
    return true;
  }

  // Pushes the right child first so that the left one is popped first; this fixes the order in
  // which problems are found, and so which one validate_skin returns.
  void push_children(std::vector<std::uint32_t>& stack, std::uint32_t node) {
    const std::uint32_t left = image_.u32(node + kNodeLeft);
    const std::uint32_t right = image_.u32(node + kNodeRight);
    if (right) stack.push_back(right);
    if (left) stack.push_back(left);
  }

  bool form_part(std::uint32_t node) {
    const std::int32_t n = image_.i32(node + kFormControlCount);
    // The sum and the product are 64 bits wide, so a large count cannot wrap round and appear to
    // fit.
    if (n < 0 || !image_.contains(std::uint64_t{node} + kFormControlList,
                                  4 * static_cast<std::uint64_t>(n))) {
      if (!fail("control list outside the image")) return false;
    } else {
      for (std::int32_t i = 0; i < n; ++i) {
        const std::uint32_t e = node + kFormControlList + 4 * static_cast<std::uint32_t>(i);
        // Each entry is 4 bytes holding two 16-bit name offsets. The first bad entry ends the list
        // check, but when collecting the form's controls tree is still walked.
        if (!short_string(image_.u16(e)) || !short_string(image_.u16(e + 2))) {
          if (!fail("control list name outside the image")) return false;
          break;
        }
      }
    }
    const std::uint32_t controls = image_.u32(node + kFormControlsRoot);
    return controls == 0 || tree(controls, false);
  }

  const SkinImage& image_;
  const bool collect_;
  std::vector<bool> form_seen_;
  // The epoch of the tree that last reached each node, or 0 for a node not reached yet; epoch_ is
  // raised before its first use, so no tree has epoch 0.
  std::vector<std::uint32_t> seen_;
  std::unordered_set<std::uint64_t> checked_[kTableCount];
  std::uint32_t epoch_ = 0;
  std::int32_t pictures_ = 0;
  std::int32_t fonts_ = 0;
  std::vector<std::string> problems_;
  ValidationCounts counts_;
};

}  // namespace

// With an invalid header counts is left as it was. Otherwise it is filled even on failure, with
// what was looked at up to the first problem.
std::string validate_skin(const SkinImage& image, ValidationCounts* counts) {
  if (!header_valid(image)) return "not a skin header";
  Validator v(image, false);
  std::string why = v.run();
  if (counts) *counts = v.counts();
  return why;
}

std::vector<std::string> skin_problems(const SkinImage& image) {
  if (!header_valid(image)) return {"not a skin header"};
  return Validator(image, true).problems();
}

NameList name_list(const SkinImage& image) {
  return {image.i32(kPictureCountOffset), image.i32(kFontCountOffset), image.u32(kNameListOffset)};
}

// ---- Searches ----

std::uint32_t tree_search(const SkinImage& image, std::uint32_t root, std::u16string_view name) {
  // A validated tree has no cycle; the step bound keeps even an unvalidated one finite.
  std::size_t steps = image.size() / 4 + 1;
  // Here steps-- runs only for a nonzero node, and each step goes down one level, so the search
  // costs one name comparison per level.
  for (std::uint32_t node = root; node != 0 && steps-- > 0;) {
    const int c = image.compare(name, image.u32(node + kNodeName));
    if (c == 0) return node;
    node = image.u32(node + (c < 0 ? kNodeLeft : kNodeRight));
  }
  return 0;
}

// Halves the range [lo, hi) of record numbers, which needs the records in ordinal name order. With
// 5 records it tries number 2 first, then goes on in 0 to 1 or 3 to 4. An empty or reversed range
// gives 0 before any division or subtraction can mislead.
std::uint32_t table_search(const SkinImage& image, std::uint32_t node, Table table,
                           std::u16string_view name) {
  const std::uint32_t first = table_first(image, node, table);
  const std::uint32_t past = table_past(image, node, table);
  if (past <= first) return 0;
  const std::uint32_t rs = record_size(table);
  std::uint32_t lo = 0, hi = (past - first) / rs;
  while (lo != hi) {
    const std::uint32_t mid = lo + (hi - lo) / 2;
    const std::uint32_t rec = first + mid * rs;
    const int c = image.compare(name, image.u16(rec));
    if (c == 0) return rec;
    if (c < 0)
      hi = mid;
    else
      lo = mid + 1;
  }
  return 0;
}

// ---- Font descriptions ----

namespace {

bool is_space(char16_t c) {
  return c == u' ' || (c >= u'\t' && c <= u'\r');
}

// Skips white space, takes one optional sign and then digits. On failure neither pos nor out
// changes; on success pos stands just after the last digit.
bool parse_int(std::u16string_view text, std::size_t& pos, std::int32_t& out) {
  std::size_t p = pos;
  while (p < text.size() && is_space(text[p])) ++p;
  bool negative = false;
  if (p < text.size() && (text[p] == u'+' || text[p] == u'-')) negative = text[p++] == u'-';
  const std::size_t digits = p;
  std::int64_t v = 0;
  while (p < text.size() && text[p] >= u'0' && text[p] <= u'9') {
    // Capping at INT32_MAX + 1 rather than INT32_MAX keeps -2147483648 reachable once the sign is
    // applied, and v * 10 can never overflow 64 bits. "99999999999" ends as 2147483647.
    v = std::min<std::int64_t>(v * 10 + (text[p] - u'0'), std::int64_t{INT32_MAX} + 1);
    ++p;
  }
  if (p == digits) return false;
  if (negative) v = -v;
  out = static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
  pos = p;
  return true;
}

}  // namespace

// Each field is written as soon as it is read, so "12 1" sets size 12 and bold and leaves the
// rest. "12 1 0 0 Some Face" also clears italic and underline and sets the face to "Some Face",
// inner spaces included.
void parse_font_description(std::u16string_view text, FontDesc& fields) {
  std::size_t pos = 0;
  std::int32_t v = 0;
  if (!parse_int(text, pos, v)) return;
  fields.size = v;
  bool* flags[3] = {&fields.bold, &fields.italic, &fields.underline};
  for (bool* flag : flags) {
    if (!parse_int(text, pos, v)) return;
    *flag = v != 0;
  }
  // The face follows after white space and runs to the end.
  if (pos >= text.size() || !is_space(text[pos])) return;
  while (pos < text.size() && is_space(text[pos])) ++pos;
  // With only white space after the flags, the face already in fields stays.
  if (pos < text.size()) fields.face = std::u16string(text.substr(pos));
}

}  // namespace skin

}  // namespace zazaviz
