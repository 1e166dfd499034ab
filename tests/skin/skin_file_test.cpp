#include "skin/skin_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "skin/properties_impl.h"
#include "tests/skin/skin_fixture.h"

namespace zazaviz {
namespace {

const SkinDevice kPocket{false, 240, 320, 0, 26, 240, 268};

TEST(SkinFile, SkinExtension) {
  EXPECT_TRUE(has_skin_extension(u"Theme.SKIN"));
  EXPECT_TRUE(has_skin_extension(u"a/b.Skin"));
  EXPECT_FALSE(has_skin_extension(u"skin"));
  EXPECT_FALSE(has_skin_extension(u"a.skin/b"));
  EXPECT_FALSE(has_skin_extension(u"a.skin\\b"));
  EXPECT_FALSE(has_skin_extension(u"a.skins"));
  EXPECT_FALSE(has_skin_extension(u"a.bmp"));
}

TEST(SkinFile, DeviceFactsOfTheEmulatedDevice) {
  // The default device profile: a pocket computer.
  const SkinDevice d = SkinDevice::for_screen({240, 320});
  EXPECT_FALSE(d.smartphone);
  EXPECT_EQ(d.screen_width, 240);
  EXPECT_EQ(d.work_y, 26);
  EXPECT_EQ(d.work_width, 240);
  EXPECT_EQ(d.work_height, 268);
  const PropertiesImpl impl(u"none.skin", std::vector<std::uint8_t>{}, d);
  EXPECT_EQ(impl.screen_size(), (Size{240, 320}));
  EXPECT_EQ(impl.work_area(), Rect(0, 26, 240, 294));
}

// A skin file above the size limit is refused before it is read (nothing is allocated for it),
// and the finder's whole-file check refuses it too; at the limit it still loads. The files are
// a valid skin followed by zeros, made sparse.
TEST(SkinFile, AFileAboveTheSizeLimitIsRefusedUnread) {
  skintest::TempDir dir;
  const std::vector<std::uint8_t> skin = skintest::minimal_skin().b;
  struct Case {
    std::uintmax_t size;
    bool loads;
  } cases[] = {
      {kMaxSkinBytes, true}, {std::uintmax_t{kMaxSkinBytes} + 1, false}, {3u << 30, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    skintest::write_file(dir.path / "big.skin", skin);
    std::filesystem::resize_file(dir.path / "big.skin", c.size);
    const SkinBytes read = read_skin_bytes(dir.file("big.skin"), SkinRead::kWhole);
    EXPECT_EQ(read.too_large, !c.loads);
    EXPECT_EQ(read.bytes.size(), c.loads ? c.size : 0u);
    EXPECT_EQ(PropertiesImpl(dir.file("big.skin"), kPocket).valid(), c.loads);
    EXPECT_EQ(PropertiesImpl::well_formed(dir.file("big.skin")), c.loads);
    // The header alone still reads: the finder looks at it first.
    EXPECT_EQ(read_skin_bytes(dir.file("big.skin"), SkinRead::kHeader).bytes.size(), 540u);
  }
}

TEST(SkinFile, PlainFileAndArchives) {
  skintest::TempDir dir;
  const std::vector<std::uint8_t> skin = skintest::minimal_skin().b;
  skintest::write_file(dir.path / "plain.skin", skin);
  skintest::write_file(
      dir.path / "second.zip",
      skintool::write_zip({{"face.bmp", skintest::tiny_bmp()}, {"Theme.SKIN", skin}}));
  skintest::write_file(dir.path / "none.zip", skintool::write_zip({{"face.bmp", skin}}));

  EXPECT_TRUE(PropertiesImpl(dir.file("plain.skin"), kPocket).valid());
  const SkinBytes second = read_skin_bytes(dir.file("second.zip"), SkinRead::kWhole);
  EXPECT_TRUE(second.from_archive);
  EXPECT_EQ(second.bytes, skin);
  EXPECT_TRUE(PropertiesImpl(dir.file("second.zip"), kPocket).valid());
  EXPECT_EQ(read_skin_bytes(dir.file("second.zip"), SkinRead::kHeader).bytes.size(), 540u);
  EXPECT_TRUE(
      PropertiesImpl::fits_device(dir.file("second.zip"), u"Viruvuror_1.0", 240, 320, false));

  // No ".skin" entry: the whole archive is read as a plain image and fails the magic.
  const SkinBytes none = read_skin_bytes(dir.file("none.zip"), SkinRead::kWhole);
  EXPECT_FALSE(none.from_archive);
  EXPECT_FALSE(PropertiesImpl(dir.file("none.zip"), kPocket).valid());
  EXPECT_FALSE(PropertiesImpl::fits_device(dir.file("none.zip"), u"", 0, 0, false));
}

void load_failures_are_logged(const skintest::LogCapture& log) {
  skintest::TempDir dir;
  std::vector<std::uint8_t> zip = skintool::write_zip({{"a.skin", skintest::minimal_skin().b}});
  zip.resize(100);  // the entry announces more than the archive holds
  skintest::write_file(dir.path / "cut.zip", zip);
  EXPECT_FALSE(PropertiesImpl(dir.file("cut.zip"), kPocket).valid());
  EXPECT_FALSE(PropertiesImpl(dir.file("missing.skin"), kPocket).valid());
  const std::u16string text = log.text();
  EXPECT_NE(text.find(u"Error: skin [" + dir.file("cut.zip") + u"] failed to load from archive\n"),
            std::u16string::npos);
  EXPECT_NE(text.find(u"Error: skin [" + dir.file("missing.skin") + u"] failed to load\n"),
            std::u16string::npos);
}

void every_construction_logs_the_record_sizes(const skintest::LogCapture& log) {
  PropertiesImpl empty;
  const std::u16string text = log.text();
  EXPECT_NE(text.find(u"sizeof(IntegerNode)=8\nIntegerNode::Size=8\nsizeof(PointNode)=6\n"
                      u"PointNode::Size=6\nsizeof(ColorNode)=6\nColorNode::Size=6\n"
                      u"sizeof(StringNode)=4\nStringNode::Size=4\nsizeof(PictureNode)=20\n"
                      u"PictureNode::Size=20\n"),
            std::u16string::npos);
  EXPECT_FALSE(empty.valid());
  EXPECT_EQ(empty.scale(), 1);
}

void pictures_and_fonts_load(const skintest::LogCapture& log) {
  skintest::TempDir dir;
  skintest::write_file(dir.path / "face.bmp", skintest::tiny_bmp());
  const std::string head = "application \"Viruvuror_1.0\"\n";
  // P = 0: the name list starts with the font descriptions.
  PropertiesImpl fonts_only(
      dir.file("a.skin"),
      skintest::compile(head + "fontdesc \"9\"\nfontdesc \"10 1 0 0 Courier New\"\nform Main\n"),
      kPocket);
  ASSERT_TRUE(fonts_only.valid());
  ASSERT_EQ(fonts_only.font_descs().size(), 2u);
  EXPECT_EQ(fonts_only.font_descs()[0].size, 9);
  EXPECT_EQ(fonts_only.font_descs()[1].face, u"Courier New");
  EXPECT_TRUE(fonts_only.font_descs()[1].bold);

  PropertiesImpl good(dir.file("a.skin"), skintest::compile(head + "bitmap face\nform Main\n"),
                      kPocket);
  EXPECT_TRUE(good.valid());
  ASSERT_EQ(good.pictures().size(), 1u);
  EXPECT_TRUE(good.pictures()[0].is_loaded());

  PropertiesImpl bad(
      dir.file("a.skin"),
      skintest::compile(head +
                        "bitmap face\nbitmap gone\nbitmap face2\nfontdesc \"9\"\nform Main\n"),
      kPocket);
  EXPECT_FALSE(bad.valid());
  EXPECT_EQ(bad.pictures().size(), 2u);  // loading stopped at the missing one
  EXPECT_TRUE(bad.fonts().empty());
  EXPECT_NE(log.text().find(u"PropertiesImpl::PropertiesImpl picture failed to load {gone}\n"),
            std::u16string::npos);
}

// One test for everything that reads the log: the log file is shared by every process of this
// program, so only one test may turn it on.
TEST(SkinFile, LogLines) {
  const skintest::LogCapture log;
  {
    SCOPED_TRACE("load failures");
    load_failures_are_logged(log);
  }
  {
    SCOPED_TRACE("record sizes");
    every_construction_logs_the_record_sizes(log);
  }
  {
    SCOPED_TRACE("pictures and fonts");
    pictures_and_fonts_load(log);
  }
}

}  // namespace
}  // namespace zazaviz
