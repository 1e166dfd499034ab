#include "foundation/liba/zip_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/support/temp_dir.h"

namespace liba {
namespace {

using test_support::TempDir;
using test_support::write_file;

void put16(std::string& s, std::uint32_t v) {
  s.push_back(static_cast<char>(v & 0xFF));
  s.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void put32(std::string& s, std::uint32_t v) {
  put16(s, v & 0xFFFF);
  put16(s, v >> 16);
}

struct Entry {
  std::string name;
  std::string data;
  std::uint16_t method;  // 0 stored, 8 deflated
  std::uint32_t compressed;
  std::uint32_t uncompressed;
  std::string extra;
};

constexpr std::uint32_t kDataSize = UINT32_MAX;  // the size field holds the data's size

// One local header and its data.
std::string local(const std::string& name, const std::string& data, std::uint16_t method = 0,
                  std::uint32_t compressed = kDataSize, std::uint32_t uncompressed = kDataSize,
                  const std::string& extra = "") {
  const Entry e{name, data, method, compressed, uncompressed, extra};
  const auto n = static_cast<std::uint32_t>(e.data.size());
  std::string s = "PK\x03\x04";
  put16(s, 20);                                                // version needed
  put16(s, e.compressed == 0 && n > 0 ? 0x08 : 0);             // flags: bit 3, data descriptor
  put16(s, e.method);                                          // compression method
  put16(s, 0);                                                 // time
  put16(s, 0x21);                                              // date
  put32(s, 0x12345678);                                        // CRC-32 (not examined)
  put32(s, e.compressed == kDataSize ? n : e.compressed);      // compressed size
  put32(s, e.uncompressed == kDataSize ? n : e.uncompressed);  // uncompressed size
  put16(s, static_cast<std::uint32_t>(e.name.size()));         // name length
  put16(s, static_cast<std::uint32_t>(e.extra.size()));        // extra length
  return s + e.name + e.extra + e.data;
}

// A central directory header, which ends every walk.
std::string central() {
  std::string s = "PK\x01\x02";
  s.append(42, '\0');
  return s;
}

class ZipFileTest : public ::testing::Test {
 protected:
  std::u16string archive(const std::string& bytes) {
    write_file(dir / "a.zip", bytes);
    const std::string p = dir / "a.zip";
    return std::u16string(p.begin(), p.end());
  }
  TempDir dir;
};

TEST_F(ZipFileTest, WalksStoredEntriesInFileOrder) {
  const std::string bytes = local("a.skin", "0123456789") +
                            local("b.bmp", "BM", 0, UINT32_MAX, UINT32_MAX, "xtra") + central();
  ZipFile zip(archive(bytes));
  EXPECT_EQ(zip.next_entry(), u"a.skin");
  EXPECT_EQ(zip.size(), 10);
  EXPECT_EQ(zip.entry_offset(), 30u + 6u);
  char buf[100];
  EXPECT_EQ(zip.read(buf, 100), 10);
  EXPECT_EQ(std::string(buf, 10), "0123456789");
  EXPECT_EQ(zip.read(buf, 100), 0);  // nothing left of the entry
  std::u16string name;
  zip.next_entry(name);
  EXPECT_EQ(name, u"b.bmp");
  EXPECT_EQ(zip.size(), 2);
  EXPECT_EQ(zip.read(buf, 100), 2);
  EXPECT_EQ(std::string(buf, 2), "BM");
  EXPECT_EQ(zip.next_entry(), u"");  // the central directory
  EXPECT_EQ(zip.write("x", 1), 0);
}

TEST_F(ZipFileTest, SeekReadAndTellStayWithinTheEntry) {
  ZipFile zip(archive(local("e", "abcdefgh") + local("f", "ZZZZ")));
  ASSERT_EQ(zip.next_entry(), u"e");
  EXPECT_TRUE(zip.seek(4));
  char buf[8];
  EXPECT_EQ(zip.read(buf, 2), 2);
  EXPECT_EQ(std::string(buf, 2), "ef");
  EXPECT_EQ(zip.tell(), 6);
  EXPECT_EQ(zip.skip(10), 2);  // limited to the entry
  EXPECT_EQ(zip.tell(), 8);
  EXPECT_EQ(zip.read(buf, 8), 0);  // never into the next entry
  EXPECT_EQ(zip.skip(-3), -3);
  EXPECT_EQ(zip.read(buf, 8), 3);
  EXPECT_EQ(std::string(buf, 3), "fgh");
  EXPECT_FALSE(zip.seek(-1));  // before the entry: refused, nothing moves
  EXPECT_EQ(zip.tell(), 8);
  EXPECT_TRUE(zip.seek(0));
  EXPECT_EQ(zip.read(buf, 1), 1);
  EXPECT_EQ(buf[0], 'a');
  EXPECT_EQ(zip.next_entry(), u"f");  // a seek does not disturb the walk
}

TEST_F(ZipFileTest, NamesAreUtf8OrLatin1UpToTheFirstZero) {
  ZipFile zip(archive(local("caf\xC3\xA9", "1") + local("\xE9t\xE9", "2") +
                      local(std::string("ab\0cd", 5), "3")));
  EXPECT_EQ(zip.next_entry(), u"caf\u00e9");
  EXPECT_EQ(zip.next_entry(), u"\u00e9t\u00e9");
  EXPECT_EQ(zip.next_entry(), u"ab");
}

TEST_F(ZipFileTest, ADataDescriptorEntryIsEmptyAndEndsTheWalk) {
  // Sizes 0 in the local header, the data and its descriptor follow.
  ZipFile zip(archive(local("d.skin", "payload", 8, 0, 0) + std::string("PK\x07\x08") +
                      std::string(12, 'x') + local("never", "x")));
  // The method is not examined: equal sizes make it a stored, empty entry.
  EXPECT_EQ(zip.next_entry(), u"d.skin");
  EXPECT_EQ(zip.size(), 0);
  char buf[4];
  EXPECT_EQ(zip.read(buf, 4), 0);
  EXPECT_EQ(zip.next_entry(), u"");  // the data is no header
}

TEST_F(ZipFileTest, AMissingArchiveEndsAtOnce) {
  const std::string p = dir / "none.zip";
  ZipFile zip(std::u16string(p.begin(), p.end()));
  EXPECT_EQ(zip.file.error_list(), std::vector<std::u16string>{u"can't open file"});
  EXPECT_EQ(zip.next_entry(), u"");
  EXPECT_EQ(zip.size(), 0);
}

// Archives that end the walk before an entry is returned; none may read outside the file.
struct Damaged {
  const char* what;
  std::string bytes;
};

std::vector<Damaged> damaged_archives() {
  const std::string good = local("good", "data");
  std::vector<Damaged> out = {
      {"empty file", ""},
      {"deflated first entry", local("a.skin", "xx", 8, 2, 10)},
      {"wrong signature", "PK\x05\x06" + good.substr(4)},
      {"central directory first", central() + good},
      {"name runs past the end", good.substr(0, 26) + std::string("\xFF\x00\x00\x00", 4) + "ab"},
      {"sizes differ", local("a", "data", 0, 3, 4)},
  };
  // Every cut of a valid archive inside its header.
  for (std::size_t n = 1; n < 30 + 4; ++n) out.push_back({"truncated header", good.substr(0, n)});
  return out;
}

TEST_F(ZipFileTest, DamagedArchivesEndTheWalkCleanly) {
  for (const Damaged& d : damaged_archives()) {
    ZipFile zip(archive(d.bytes));
    EXPECT_EQ(zip.next_entry(), u"") << d.what << " (" << d.bytes.size() << " bytes)";
    EXPECT_EQ(zip.next_entry(), u"") << d.what;
  }
}

TEST_F(ZipFileTest, AnEntryLongerThanTheFileReadsOnlyWhatIsThere) {
  // The header claims 1000 bytes; the file ends after 3.
  ZipFile zip(archive(local("big", "abc", 0, 1000, 1000)));
  ASSERT_EQ(zip.next_entry(), u"big");
  EXPECT_EQ(zip.size(), 1000);
  char buf[2000];
  EXPECT_EQ(zip.read(buf, 2000), 3);
  EXPECT_EQ(zip.next_entry(), u"");
}

TEST_F(ZipFileTest, AnExtraFieldPastTheEndLeavesAnEntryWithNothingToRead) {
  // Positioning past the end succeeds, as on the device; reading there finds nothing.
  ZipFile zip(archive(local("good", "data").substr(0, 28) + "\xFF\xFF" + "good"));
  ASSERT_EQ(zip.next_entry(), u"good");
  char buf[8];
  EXPECT_EQ(zip.read(buf, 8), 0);
  EXPECT_EQ(zip.next_entry(), u"");
}

TEST_F(ZipFileTest, AHugeSizeEndsTheWalk) {
  ZipFile zip(archive(local("huge", "abc", 0, 0xFFFFFFF0u, 0xFFFFFFF0u) + local("n", "1")));
  ASSERT_EQ(zip.next_entry(), u"huge");
  EXPECT_EQ(zip.size(), INT32_MAX);
  EXPECT_EQ(zip.next_entry(), u"");
}

}  // namespace
}  // namespace liba
