// Source model to binary image and back.
#include <algorithm>
#include <functional>
#include <map>
#include <set>

#include "skin/skin_image.h"
#include "tools/skin/skin_source.h"

namespace skintool {

namespace sk = zazaviz::skin;

namespace {

// A buffer that grows at its end, with numbers stored low byte first. The offset of anything in
// the skin is the buffer's size just before it is written. Fields whose value is known only later
// are laid down as zeros and patched with put16 or put32.
class Image {
 public:
  std::vector<std::uint8_t> bytes;

  std::uint32_t size() const { return static_cast<std::uint32_t>(bytes.size()); }
  // Pads with zeros up to a multiple of a, which must not be 0: a size of 542 with a = 4 becomes
  // 544.
  void align(std::uint32_t a) {
    while (bytes.size() % a) bytes.push_back(0);
  }
  void u8(std::uint8_t v) { bytes.push_back(v); }
  void u16(std::uint16_t v) {
    u8(static_cast<std::uint8_t>(v));
    u8(static_cast<std::uint8_t>(v >> 8));
  }
  void u32(std::uint32_t v) {
    u16(static_cast<std::uint16_t>(v));
    u16(static_cast<std::uint16_t>(v >> 16));
  }
  // Overwrites bytes that must already exist and never grows the buffer.
  void put16(std::uint32_t at, std::uint16_t v) {
    bytes[at] = static_cast<std::uint8_t>(v);
    bytes[at + 1] = static_cast<std::uint8_t>(v >> 8);
  }
  void put32(std::uint32_t at, std::uint32_t v) {
    put16(at, static_cast<std::uint16_t>(v));
    put16(at + 2, static_cast<std::uint16_t>(v >> 16));
  }
  // Strings carry no length, so the closing zero unit is what ends them. An empty string still
  // takes 2 bytes.
  void text(const std::u16string& s) {
    for (char16_t c : s) u16(c);
    u16(0);
  }
};

// Returns pointers into v, which must therefore stay alive and unchanged while they are used. The
// order is by 16-bit unit, not by any language's rules, and link depends on it.
template <class T>
std::vector<const T*> sorted_by_name(const std::vector<T>& v) {
  std::vector<const T*> out;
  for (const T& x : v) out.push_back(&x);
  std::sort(out.begin(), out.end(), [](const T* a, const T* b) { return a->name < b->name; });
  return out;
}

// Writes one skin from front to back: header, strings named by 16-bit offsets, name list,
// remaining node names, nodes with their tables, and last the tree roots. An object serves for one
// run, since run moves the bytes out and pool_ holds offsets into them.
class Compiler {
 public:
  explicit Compiler(const SkinSource& s) : s_(s) {}

  // Fails only when a string lands out of reach of a 16-bit offset. In that case error is written
  // without a test, so it must not be null, while line may be.
  std::optional<std::vector<std::uint8_t>> run(std::string* error, int* line) {
    // The header starts as zeros, so the rest of each text field and the unused size entries need
    // no writing. The source must already keep its texts and sizes within the room the header has
    // for them.
    img_.bytes.assign(sk::kHeaderSize, 0);
    for (int i = 0; i < 4; ++i) img_.put16(sk::kMagicOffset + 2 * i, sk::kMagic[i]);
    for (std::size_t i = 0; i < s_.application.size(); ++i)
      img_.put16(sk::kAppNameOffset + 2 * static_cast<std::uint32_t>(i), s_.application[i]);
    for (std::size_t i = 0; i < s_.devices.size(); ++i)
      img_.put16(sk::kDevicesOffset + 2 * static_cast<std::uint32_t>(i), s_.devices[i]);
    for (std::size_t j = 0; j < s_.sizes.size(); ++j) {
      const std::uint32_t at =
          sk::kSizeTableOffset + sk::kSizeEntryBytes * static_cast<std::uint32_t>(j);
      img_.put32(at, static_cast<std::uint32_t>(s_.sizes[j][0]));
      img_.put32(at + 4, static_cast<std::uint32_t>(s_.sizes[j][1]));
    }
    img_.put32(sk::kPictureCountOffset, static_cast<std::uint32_t>(s_.bitmaps.size()));
    img_.put32(sk::kFontCountOffset, static_cast<std::uint32_t>(s_.fonts.size()));

    // Sorted once and used in this order to the end, because link builds search trees from nodes
    // that are already in name order.
    forms_ = sorted_by_name(s_.forms);
    kinds_ = sorted_by_name(s_.kinds);

    // Everything a 16-bit offset names comes first, right after the header.
    for (const FormDef* f : forms_) {
      const std::string form = "form " + to_utf8(f->name);
      short_strings(f->properties, form, f->line);
      for (const ControlDef& c : f->controls) {
        // A control without a kind is left out of the form's control list. Its name is then
        // reached from its node alone, by a 32-bit offset, and may lie farther out.
        if (!c.kind) continue;
        short_string(c.name, "the control list of " + form, f->line);
        short_string(*c.kind, "the control list of " + form, f->line);
      }
      for (const ControlDef* c : sorted_by_name(f->controls))
        short_strings(c->properties, "control " + to_utf8(c->name) + " of " + form, c->line);
    }
    for (const KindDef* k : kinds_)
      short_strings(k->properties, "kind " + to_utf8(k->name), k->line);
    // Tested after all short strings are placed and before any offset is cut to 16 bits, so the
    // casts further down lose nothing.
    if (!too_far_.empty()) {
      *error = "the texts of " + too_far_ +
               " would start past the first 65536 bytes of the skin, which 16-bit offsets "
               "cannot reach; shorten the texts up to here";
      if (line) *line = too_far_line_;
      return std::nullopt;
    }

    img_.align(2);
    img_.put32(sk::kNameListOffset, img_.size());
    // Written with text and not with intern, because readers walk this list string by string. An
    // entry must stand in its place even when the pool already holds the same text.
    for (const auto& b : s_.bitmaps) img_.text(b);
    for (const auto& f : s_.fonts) img_.text(f);

    // Every node name has to be in the pool before the first node is laid out: node_header looks
    // names up with at(), which throws for a missing one.
    for (const FormDef* f : forms_) {
      intern(f->name);
      for (const ControlDef* c : sorted_by_name(f->controls)) intern(c->name);
    }
    for (const KindDef* k : kinds_) intern(k->name);

    // Nodes: each form with its tables, then its controls; then the kinds.
    std::vector<std::uint32_t> form_nodes;
    for (const FormDef* f : forms_) {
      img_.align(4);
      const std::uint32_t node = img_.size();
      form_nodes.push_back(node);
      // Keeps the order of the source, unlike the sorted loops around it, so the control list in
      // the image preserves that order.
      std::vector<const ControlDef*> listed;
      for (const ControlDef& c : f->controls)
        if (c.kind) listed.push_back(&c);
      // The list is part of the form node, with 2 bytes for the name and 2 for the kind of each
      // control: three listed controls make the node 12 bytes longer.
      node_header(f->name, sk::kFormNodeSize + 4 * static_cast<std::uint32_t>(listed.size()));
      img_.put32(node + sk::kFormControlCount, static_cast<std::uint32_t>(listed.size()));
      for (std::size_t i = 0; i < listed.size(); ++i) {
        const std::uint32_t e = node + sk::kFormControlList + 4 * static_cast<std::uint32_t>(i);
        img_.put16(e, static_cast<std::uint16_t>(pool_.at(listed[i]->name)));
        img_.put16(e + 2, static_cast<std::uint16_t>(pool_.at(*listed[i]->kind)));
      }
      tables(node, f->properties);
      std::vector<std::uint32_t> control_nodes;
      // Covers the controls without a kind as well, so their properties can be found through the
      // tree although the list omits them.
      for (const ControlDef* c : sorted_by_name(f->controls)) {
        img_.align(4);
        control_nodes.push_back(img_.size());
        node_header(c->name, sk::kNodeSize);
        tables(control_nodes.back(), c->properties);
      }
      // Patched last, when the offsets of all the form's controls are known.
      img_.put32(node + sk::kFormControlsRoot, link(control_nodes));
    }
    std::vector<std::uint32_t> kind_nodes;
    for (const KindDef* k : kinds_) {
      img_.align(4);
      kind_nodes.push_back(img_.size());
      node_header(k->name, sk::kNodeSize);
      tables(kind_nodes.back(), k->properties);
    }
    img_.align(4);
    // Both roots lie in the header and were zero until now. A skin without forms or kinds keeps 0
    // there.
    img_.put32(sk::kFormsRootOffset, link(form_nodes));
    img_.put32(sk::kKindsRootOffset, link(kind_nodes));
    return std::move(img_.bytes);
  }

 private:
  // Returns the offset of the single copy of s and appends it at an even offset on first use. The
  // first placing counts: a string stored early for a 16-bit offset is shared by later users,
  // which is why the short strings go first.
  std::uint32_t intern(const std::u16string& s) {
    const auto it = pool_.find(s);
    if (it != pool_.end()) return it->second;
    img_.align(2);
    const std::uint32_t off = img_.size();
    img_.text(s);
    pool_.emplace(s, off);
    return off;
  }

  // A string that a 16-bit offset names; the first one placed past their reach is remembered
  // with the node it belongs to.
  void short_string(const std::u16string& s, const std::string& node, int line) {
    // What matters is where the string starts, not where it ends: one at 65534 is still within
    // reach, one at 65536 is not.
    if (intern(s) > 0xFFFF && too_far_.empty()) {
      too_far_ = node;
      too_far_line_ = line;
    }
  }

  // Property keys and the values of string properties are named by 16-bit offsets. Pictures and
  // fonts refer to the name list by index, so their values are not placed here.
  void short_strings(const PropertySet& p, const std::string& node, int line) {
    auto keys = [&](const auto& map) {
      for (const auto& kv : map) short_string(kv.first, node, line);
    };
    keys(p.integers);
    keys(p.points);
    for (const auto& [k, v] : p.strings) {
      short_string(k, node, line);
      short_string(v, node, line);
    }
    keys(p.pictures);
    keys(p.colors);
    keys(p.fonts);
  }

  // Appends a zeroed node, so its links and table offsets read as 0 until they are patched. The
  // name must already be in the pool.
  void node_header(const std::u16string& name, std::uint32_t size) {
    const std::uint32_t node = img_.size();
    img_.bytes.resize(img_.bytes.size() + size, 0);
    img_.put32(node + sk::kNodeName, pool_.at(name));
  }

  // Appends the records of one table and stores where they start and end in the node, 8 bytes for
  // each table. Three integer records of 8 bytes starting at 1000 give 1000 and 1024. An empty
  // table gets two equal offsets. The node is passed as an offset because the buffer may move
  // while records are added.
  void table(std::uint32_t node, sk::Table t, std::size_t count,
             const std::function<void()>& records) {
    img_.align(sk::table_alignment(t));
    const std::uint32_t first = img_.size();
    if (count) records();
    const std::uint32_t at = node + sk::kNodeTables + 8 * static_cast<std::uint32_t>(t);
    img_.put32(at, first);
    img_.put32(at + 4, img_.size());
  }

  // Exact in spite of the cast, since run has already stopped if one of these strings lay past
  // 65535. Throws for a string that was never placed.
  std::uint16_t name16(const std::u16string& s) { return static_cast<std::uint16_t>(pool_.at(s)); }

  void tables(std::uint32_t node, const PropertySet& p) {
    table(node, sk::Table::kInteger, p.integers.size(), [&] {
      for (const auto& [k, v] : p.integers) {
        img_.u16(name16(k));
        // Fills the record to 8 bytes with the value at offset 4.
        img_.u16(0);
        img_.u32(static_cast<std::uint32_t>(v));
      }
    });
    table(node, sk::Table::kPoint, p.points.size(), [&] {
      for (const auto& [k, v] : p.points) {
        img_.u16(name16(k));
        img_.u16(static_cast<std::uint16_t>(v[0]));
        img_.u16(static_cast<std::uint16_t>(v[1]));
      }
    });
    table(node, sk::Table::kString, p.strings.size(), [&] {
      for (const auto& [k, v] : p.strings) {
        img_.u16(name16(k));
        img_.u16(name16(v));
      }
    });
    table(node, sk::Table::kPicture, p.pictures.size(), [&] {
      for (const auto& [k, v] : p.pictures) {
        img_.u16(name16(k));
        for (std::uint16_t c : v.corners) img_.u16(c);
        // The bitmap must be one of s_.bitmaps, and its index has to fit one byte, so at most 255.
        // With the key and eight corner values before it, the index sits at offset 18 of a 20-byte
        // record.
        const auto index =
            std::find(s_.bitmaps.begin(), s_.bitmaps.end(), v.bitmap) - s_.bitmaps.begin();
        img_.u8(static_cast<std::uint8_t>(index));
        img_.u8(v.stretch ? 1 : 0);
      }
    });
    table(node, sk::Table::kColor, p.colors.size(), [&] {
      for (const auto& [k, v] : p.colors) {
        img_.u16(name16(k));
        img_.u8(v.red);
        img_.u8(v.green);
        img_.u8(v.blue);
        img_.u8(0);
      }
    });
    table(node, sk::Table::kFont, p.fonts.size(), [&] {
      for (const auto& [k, v] : p.fonts) {
        img_.u16(name16(k));
        img_.u16(0);
        // Counted from the first font, not from the start of the joint name list.
        img_.u32(static_cast<std::uint32_t>(std::find(s_.fonts.begin(), s_.fonts.end(), v) -
                                            s_.fonts.begin()));
      }
    });
  }

  // Links nodes sorted by name into a balanced tree; returns the root (0 when empty).
  std::uint32_t link(const std::vector<std::uint32_t>& nodes) {
    return link(nodes, 0, nodes.size());
  }
  std::uint32_t link(const std::vector<std::uint32_t>& nodes, std::size_t lo, std::size_t hi) {
    // 0 can stand for "no child" because the header occupies that offset, so no node can lie
    // there.
    if (lo >= hi) return 0;
    // The middle node becomes the root and each half is linked the same way. Of five nodes, number
    // 2 is the root with 1 and 4 below it. Names left of the middle sort lower, as a search needs.
    const std::size_t mid = lo + (hi - lo) / 2;
    img_.put32(nodes[mid] + sk::kNodeLeft, link(nodes, lo, mid));
    img_.put32(nodes[mid] + sk::kNodeRight, link(nodes, mid + 1, hi));
    return nodes[mid];
  }

  // Held by reference, and forms_ and kinds_ point into it, so the source must outlive the
  // compiler.
  const SkinSource& s_;
  Image img_;
  std::map<std::u16string, std::uint32_t> pool_;
  std::string too_far_;  // the node whose texts start past the first 65536 bytes
  int too_far_line_ = 0;
  std::vector<const FormDef*> forms_;
  std::vector<const KindDef*> kinds_;
};

// ---- Decompiling ----

class Decompiler {
 public:
  explicit Decompiler(const std::vector<std::uint8_t>& bytes) : img_(bytes.data(), bytes.size()) {}

  // Rebuilds the model in an order that matters: bitmaps and fonts are read before the nodes,
  // because properties turns indices into names with them.
  std::optional<SkinSource> run(std::string* error) {
    // The code below follows offsets and counts without testing them, so a damaged image has to be
    // turned away here.
    const std::string damage = sk::validate_skin(img_);
    if (!damage.empty()) {
      *error = "not a valid skin: " + damage;
      return std::nullopt;
    }
    s_.application = sk::fixed_text(img_, sk::kAppNameOffset);
    s_.devices = sk::fixed_text(img_, sk::kDevicesOffset);
    // Drops the empty entries at the end of the table but keeps those in between. With entries 0
    // and 2 set, three sizes come out and the middle one is 0x0.
    int used = 0;
    for (int j = 0; j < sk::kSizeEntries; ++j) {
      const sk::SizeEntry e = sk::size_entry(img_, j);
      if (e.width != 0 || e.height != 0) used = j + 1;
    }
    for (int j = 0; j < used; ++j) {
      const sk::SizeEntry e = sk::size_entry(img_, j);
      s_.sizes.push_back({e.width, e.height});
    }
    const sk::NameList names = sk::name_list(img_);
    std::uint32_t off = names.first;
    auto next = [&] {
      std::u16string t = img_.string_at(off);
      off += static_cast<std::uint32_t>(2 * (t.size() + 1));
      return t;
    };
    for (std::int32_t i = 0; i < names.pictures; ++i) s_.bitmaps.push_back(next());
    for (std::int32_t i = 0; i < names.fonts; ++i) s_.fonts.push_back(next());

    for (std::uint32_t node : nodes(img_.u32(sk::kFormsRootOffset))) {
      FormDef f;
      f.name = name_of(node);
      f.properties = properties(node);
      // Controls by name, for pairing the form's list with the nodes of its tree. The map also
      // gives the unlisted ones a fixed order further down.
      std::map<std::u16string, std::uint32_t> controls;
      for (std::uint32_t c : nodes(img_.u32(node + sk::kFormControlsRoot)))
        controls.emplace(name_of(c), c);
      const std::int32_t n = img_.i32(node + sk::kFormControlCount);
      std::set<std::u16string> listed;
      for (std::int32_t i = 0; i < n; ++i) {
        const std::uint32_t e = node + sk::kFormControlList + 4 * static_cast<std::uint32_t>(i);
        ControlDef c;
        c.name = img_.string_at(img_.u16(e));
        c.kind = img_.string_at(img_.u16(e + 2));
        // A listed control need not have a node; it then simply has no properties.
        const auto it = controls.find(c.name);
        if (it != controls.end()) c.properties = properties(it->second);
        listed.insert(c.name);
        f.controls.push_back(std::move(c));
      }
      // Controls found in the tree but not in the list come last and get no kind, which is the
      // mark the compiler uses to keep them off the list again.
      for (const auto& [name, c] : controls) {
        if (listed.count(name)) continue;
        f.controls.push_back(ControlDef{name, std::nullopt, properties(c), 0});
      }
      s_.forms.push_back(std::move(f));
    }
    // nodes returns the tree in the order of its stack, so the names have to be sorted afterwards.
    std::sort(s_.forms.begin(), s_.forms.end(),
              [](const FormDef& a, const FormDef& b) { return a.name < b.name; });
    for (std::uint32_t node : nodes(img_.u32(sk::kKindsRootOffset)))
      s_.kinds.push_back(KindDef{name_of(node), properties(node), 0});
    std::sort(s_.kinds.begin(), s_.kinds.end(),
              [](const KindDef& a, const KindDef& b) { return a.name < b.name; });
    return std::move(s_);
  }

 private:
  std::u16string name_of(std::uint32_t node) const {
    return img_.string_at(img_.u32(node + sk::kNodeName));
  }

  // Every node of a (validated, so finite) tree.
  std::vector<std::uint32_t> nodes(std::uint32_t root) const {
    // Uses its own stack instead of recursion. A right child is visited before the left one, so
    // callers that need name order must sort.
    std::vector<std::uint32_t> out, stack;
    if (root) stack.push_back(root);
    while (!stack.empty()) {
      const std::uint32_t n = stack.back();
      stack.pop_back();
      out.push_back(n);
      if (const std::uint32_t l = img_.u32(n + sk::kNodeLeft)) stack.push_back(l);
      if (const std::uint32_t r = img_.u32(n + sk::kNodeRight)) stack.push_back(r);
    }
    return out;
  }

  template <class F>
  void each(std::uint32_t node, sk::Table t, F f) const {
    // Calls f with each record's key and offset. Every kind of record starts with the 2-byte
    // offset of its key, so this part is shared, and f reads the rest from r.
    const std::uint32_t first = sk::table_first(img_, node, t);
    const std::uint32_t past = sk::table_past(img_, node, t);
    for (std::uint32_t r = first; r < past; r += sk::record_size(t))
      f(img_.string_at(img_.u16(r)), r);
  }

  // The reverse of Compiler::tables: the numbers added to r are the places where it wrote each
  // field. The value of an integer is at 4, for example, after the key and two filler bytes.
  PropertySet properties(std::uint32_t node) const {
    PropertySet p;
    each(node, sk::Table::kInteger,
         [&](std::u16string k, std::uint32_t r) { p.integers.emplace(k, img_.i32(r + 4)); });
    each(node, sk::Table::kPoint, [&](std::u16string k, std::uint32_t r) {
      p.points.emplace(k, std::array<std::int16_t, 2>{img_.i16(r + 2), img_.i16(r + 4)});
    });
    each(node, sk::Table::kString, [&](std::u16string k, std::uint32_t r) {
      p.strings.emplace(k, img_.string_at(img_.u16(r + 2)));
    });
    each(node, sk::Table::kPicture, [&](std::u16string k, std::uint32_t r) {
      PictureValue v;
      for (std::uint32_t i = 0; i < 8; ++i) v.corners[i] = img_.u16(r + 2 + 2 * i);
      // Needs s_.bitmaps to be filled already. at() would throw for an index outside the list.
      v.bitmap = s_.bitmaps.at(img_.u8(r + 18));
      v.stretch = img_.u8(r + 19) != 0;
      p.pictures.emplace(k, std::move(v));
    });
    each(node, sk::Table::kColor, [&](std::u16string k, std::uint32_t r) {
      p.colors.emplace(k, ColorValue{img_.u8(r + 2), img_.u8(r + 3), img_.u8(r + 4)});
    });
    each(node, sk::Table::kFont, [&](std::u16string k, std::uint32_t r) {
      p.fonts.emplace(k, s_.fonts.at(static_cast<std::size_t>(img_.i32(r + 4))));
    });
    return p;
  }

  sk::SkinImage img_;
  SkinSource s_;
};

}  // namespace

std::optional<std::vector<std::uint8_t>> compile(const SkinSource& source, std::string* error,
                                                 int* line) {
  return Compiler(source).run(error, line);
}

std::optional<SkinSource> decompile(const std::vector<std::uint8_t>& image, std::string* error) {
  return Decompiler(image).run(error);
}

}  // namespace skintool
