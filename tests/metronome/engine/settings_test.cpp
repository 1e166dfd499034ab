/*
 * Checks how the metronome's settings travel between the registry and the program: numbers as
 * DWORDs, names as strings, and the volume as text with six decimals. The fixture tests plant raw
 * values under the settings key, read them through the settings functions and look at the raw
 * values after a save. Reading is where odd values are brought into range or replaced by defaults.
 * The later tests need no registry and check the list of writes and the text conversions as plain
 * functions.
 */
#include "metronome/engine/settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "foundation/os/registry.h"
#include "tests/support/temp_dir.h"

namespace metronome::settings {
namespace {

const std::u16string kKey(key);

class Settings : public ::testing::Test {
 protected:
  // ASSERT_TRUE leaves only this helper, so after a failed write the calling test still goes on.
  void store(std::u16string_view name, std::uint32_t value) {
    ASSERT_TRUE(os::write_dword(kKey, std::u16string(name), value));
  }
  void store(std::u16string_view name, const std::u16string& text) {
    ASSERT_TRUE(os::write_string(kKey, std::u16string(name), text));
  }
  std::uint32_t stored_number(std::u16string_view name) {
    std::uint32_t v = 12345;
    EXPECT_TRUE(os::read_dword(kKey, std::u16string(name), v));
    return v;
  }
  std::u16string stored_text(std::u16string_view name) {
    std::u16string t = u"(missing)";
    os::read_string(kKey, std::u16string(name), t);
    return t;
  }
  test_support::Sandbox sandbox;
};

TEST_F(Settings, AnEmptyRegistryGivesTheDefaultsAndSavesThemBack) {
  const PlaySettings s = read_play_settings();
  EXPECT_EQ(s.tempo, 60);
  EXPECT_EQ(s.pattern, 0);
  EXPECT_EQ(s.volume, 1.0);
  const SkinChoice c = read_skin_choice();
  EXPECT_EQ(c.skin, u"");
  EXPECT_EQ(c.language, u"");

  // The caller passes whole paths with either kind of separator, and only the base name is stored.
  save_settings(s.tempo, s.pattern, s.volume, u"%app_path%/skins/Blue.skin",
                u"%app_path%\\Deutsch.lng");
  EXPECT_EQ(stored_number(tempo_name), 60u);
  EXPECT_EQ(stored_number(pattern_name), 0u);
  EXPECT_EQ(stored_text(volume_name), u"1.000000");
  EXPECT_EQ(stored_text(skin_name), u"Blue");
  EXPECT_EQ(stored_text(language_name), u"Deutsch");
}

TEST_F(Settings, StoredNumbersAreLimitedAsTheFormLimitsThem) {
  struct Case {
    std::uint32_t tempo, pattern;
    std::int32_t want_tempo, want_pattern;
  } cases[] = {
      {500, 9, 240, 1},
      {0, 0xFFFFFFFFu, 30, 7},
      {30, 7, 30, 7},
      {240, 8, 240, 0},
      {241, 16, 240, 0},
      {29, 0xFFFFFFF8u, 30, 0},
      {0xFFFFFFFFu, 3, 30, 3},
      {0x80000000u, 0x80000000u, 30, 0},
      {0x7FFFFFFFu, 0x7FFFFFFFu, 240, 7},
  };
  // The stored DWORD is taken as a signed number; then the tempo is held to 30..240 and the
  // pattern wrapped into 0..7. So 0xFFFFFFFF is -1 and gives tempo 30 or pattern 7, and 0xFFFFFFF8
  // is -8 and gives pattern 0.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.tempo) + " " + std::to_string(c.pattern));
    store(tempo_name, c.tempo);
    store(pattern_name, c.pattern);
    const PlaySettings s = read_play_settings();
    EXPECT_EQ(s.tempo, c.want_tempo);
    EXPECT_EQ(s.pattern, c.want_pattern);
  }
}

// The latency offset comes back as stored within -200..200 ms, limited beyond; the saving at
// exit does not write it, so what the user stored stays.
TEST_F(Settings, TheLatencyOffsetRoundTripsWithinItsLimits) {
  EXPECT_EQ(read_latency_ms(), 0);
  const struct {
    std::uint32_t stored;
    std::int32_t want;
  } cases[] = {{0, 0},
               {35, 35},
               {200, 200},
               {201, 200},
               {0xFFFFFF38u, -200},
               {0xFFFFFF37u, -200},
               {0xFFFFFFFFu, -1},
               {0x7FFFFFFFu, 200},
               {0x80000000u, -200}};
  // 0xFFFFFF37 is -201 when signed and so ends at -200; taken as unsigned it would end at +200.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    store(latency_name, c.stored);
    EXPECT_EQ(read_latency_ms(), c.want);
  }
  store(latency_name, 35u);
  save_settings(120, 3, 0.5, u"Blue", u"English");
  EXPECT_EQ(stored_number(latency_name), 35u);
  EXPECT_EQ(read_latency_ms(), 35);
  store(latency_name, u"35");
  EXPECT_EQ(read_latency_ms(), 0);  // a string is not a number of milliseconds
}

TEST_F(Settings, ValuesOfTheWrongKindKeepTheirDefaults) {
  store(tempo_name, u"120");
  store(pattern_name, u"3");
  store(volume_name, 0u);
  store(skin_name, 7u);
  // A value counts only if it has the expected registry type: the text "120" is not converted to a
  // tempo, and a volume stored as the number 0 does not mean silence.
  const PlaySettings s = read_play_settings();
  EXPECT_EQ(s.tempo, 60);
  EXPECT_EQ(s.pattern, 0);
  EXPECT_EQ(s.volume, 1.0);
  EXPECT_EQ(read_skin_choice().skin, u"");
}

TEST_F(Settings, TheVolumeTextIsReadAndWrittenBackWithSixDecimals) {
  struct Case {
    std::u16string stored;
    double volume;
    std::u16string saved;
  } cases[] = {
      {u"0.5", 0.5, u"0.500000"}, {u"1.7", 1.0, u"1.000000"}, {u"abc", 0.0, u"0.000000"},
      {u"  ", 1.0, u"1.000000"},  {u"", 1.0, u"1.000000"},    {u"0.75", 0.75, u"0.750000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.stored.begin(), c.stored.end()));
    store(volume_name, c.stored);
    const PlaySettings s = read_play_settings();
    EXPECT_EQ(s.volume, c.volume);
    // The volume is saved as it was read, not as it was stored: "1.7" is limited to 1.0 on reading
    // and goes back as "1.000000".
    save_settings(s.tempo, s.pattern, s.volume, u"a.skin", u"b.lng");
    EXPECT_EQ(stored_text(volume_name), c.saved);
  }
}

TEST_F(Settings, SkinAndLanguageAreReadAsStored) {
  store(skin_name, u"Blue");
  store(language_name, u"Deutsch");
  const SkinChoice c = read_skin_choice();
  EXPECT_EQ(c.skin, u"Blue");
  EXPECT_EQ(c.language, u"Deutsch");
}

// A second copy sets the log switch and leaves the "Metronome" key alone.
TEST_F(Settings, SoundAndSubdivisionRoundTripAndStrangeValuesGiveTheDefaults) {
  SoundSettings s = read_sound_settings();
  EXPECT_EQ(s.sound, u"");
  EXPECT_EQ(s.subdivision, 1);
  for (std::int32_t n : {1, 2, 3, 4}) {
    save_sound_settings(u"Woodblock", n);
    s = read_sound_settings();
    EXPECT_EQ(s.sound, u"Woodblock");
    EXPECT_EQ(s.subdivision, n);
  }
  EXPECT_EQ(stored_number(subdivision_name), 4u);
  // An unknown subdivision falls back to 1 and does not move to the nearest allowed value: 5 gives
  // 1, not 4.
  for (std::uint32_t stored : {0u, 5u, 0xFFFFFFFFu}) {
    os::write_dword(kKey, std::u16string(subdivision_name), stored);
    EXPECT_EQ(read_sound_settings().subdivision, 1) << stored;
  }
  // The kinds are swapped here. As a number 3 would be valid, so getting 1 shows that the text was
  // not converted.
  os::write_dword(kKey, std::u16string(sound_name), 7);
  os::write_string(kKey, std::u16string(subdivision_name), u"3");
  s = read_sound_settings();
  EXPECT_EQ(s.sound, u"");
  EXPECT_EQ(s.subdivision, 1);
}

TEST_F(Settings, TheLogSwitchLivesOneLevelUpAndTouchesNothingElse) {
  switch_log_on();
  std::uint32_t log = 0;
  ASSERT_TRUE(os::read_dword(std::u16string(vendor_key), std::u16string(log_name), log));
  EXPECT_EQ(log, 1u);
  // vendor_key is the parent of the settings key, so having no subkeys means that switching the
  // log on did not create that key.
  EXPECT_TRUE(os::subkey_names(std::u16string(vendor_key)).empty());
}

TEST(SettingsWrites, SavingWritesTheFiveValuesInOrder) {
  const std::vector<Write> want = {
      {u"TempoBPM", 161u},
      {u"Pattern", 0xFFFFFFFFu},
      {u"Volume", std::u16string(u"0.950000")},
      {u"Skin", std::u16string(u"Blue.Sky")},
      {u"Language", std::u16string(u"English")},
  };
  // The pattern is listed as given: -1 becomes 0xFFFFFFFF here and is wrapped to 7 only when read
  // back.
  EXPECT_EQ(settings_writes(161, -1, 0.95, u"%app_path%/skins\\Blue.Sky.skin", u"English.lng"),
            want);
  // The names are spelled out because stored settings depend on them: under a changed key, earlier
  // values would no longer be found.
  EXPECT_EQ(key, u"HKEY_CURRENT_USER\\Software\\Orvek\\Metronome");
  EXPECT_EQ(vendor_key, u"HKEY_CURRENT_USER\\Software\\Orvek");
  EXPECT_EQ(log_name, u"Log");
}

TEST(VolumeText, EveryRuleOfTheConversion) {
  // The 5 stands 501 places after the point and is worth 5e-501, which a double would round to 0.
  // The result is 0.5 only if the exponent is joined with the digits before the conversion.
  const std::u16string tiny_but_half = u"0." + std::u16string(500, u'0') + u"5e500";
  struct Case {
    std::u16string text;
    double volume;
  } cases[] = {
      // empty or white space only: the default
      {u"", 1.0},
      {u"  ", 1.0},
      {u"\t\r\n\v\f ", 1.0},
      // no number in front: 0
      {u"abc", 0.0},
      {u"-", 0.0},
      {u"+", 0.0},
      {u".", 0.0},
      {u"e5", 0.0},
      {u" x0.5", 0.0},
      {u"inf", 0.0},
      {u"nan", 0.0},
      {u"\u30000.5", 0.0},  // only the C white space is skipped
      // sign, digits, fraction, exponent; the rest is ignored
      {u"0.5", 0.5},
      {u" \t0.25", 0.25},
      {u"0.25xyz", 0.25},
      {u"+0.5", 0.5},
      {u".5", 0.5},
      {u"+.5", 0.5},
      {u"5.", 1.0},
      {u"0.", 0.0},
      {u"1", 1.0},
      {u"1.7", 1.0},
      {u"-0.5", 0.0},
      {u"-0", 0.0},
      {u"75e-2", 0.75},
      {u"5E-1", 0.5},
      {u"0.05e+1", 0.5},
      {u"5e", 1.0},  // the "e" without digits is not part of the number
      {u"5e-", 1.0},
      {u"0.5e-x", 0.5},
      {u"0x1p-1", 0.0},  // no hexadecimal: the number is the 0 in front
      {u"0,5", 0.0},     // no locale: the comma ends the number
      {u"0.1234567", 0.1234567},
      // exponents beyond a double's range still end inside 0.0..1.0
      {u"1e999", 1.0},
      {u"-1e999", 0.0},
      {u"1e-999", 0.0},
      {u"0e999", 0.0},  // zero times a huge power is zero, not undefined
      {u"1e99999999999999999999999999", 1.0},
      {u"1e-99999999999999999999999999", 0.0},
      {tiny_but_half, 0.5},  // 500 zeros after the point, then back by 500 places
      {u"00000000000000000000000000000000000000000.5", 0.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(
        std::string(c.text.begin(), c.text.begin() + std::min<std::size_t>(40, c.text.size())));
    const double v = volume_from_text(c.text);
    EXPECT_EQ(v, c.volume);
    // -0.0 equals 0.0 in the check above, so the sign needs a test of its own for texts such as
    // "-0" and "-0.5".
    EXPECT_FALSE(std::signbit(v));
  }
}

TEST(VolumeText, StoredFormIsPrintfsSixDecimalsOfTheLimitedVolume) {
  struct Case {
    double volume;
    std::u16string text;
  } cases[] = {
      {0.75, u"0.750000"},      {1.0, u"1.000000"},
      {0.0, u"0.000000"},       {-0.0, u"0.000000"},
      {0.95, u"0.950000"},      {1.0 / 3.0, u"0.333333"},
      {0.0000006, u"0.000001"},  // rounded, as "%f" rounds
      {1.5, u"1.000000"},       {std::numeric_limits<double>::quiet_NaN(), u"1.000000"},
  };
  // NaN fails every ordered comparison, so a plain limit by < and > could let it through; it has
  // to give the default 1.0. Negative zero must lose its sign, since "%f" alone would print
  // "-0.000000".
  for (const Case& c : cases) {
    SCOPED_TRACE(c.volume);
    EXPECT_EQ(volume_text(c.volume), c.text);
  }
}

TEST(BaseName, TextAfterTheLastSeparatorCutBeforeItsLastDot) {
  struct Case {
    std::u16string path, base;
  } cases[] = {
      {u"a\\b/ding.skin", u"ding"},
      {u"%app_path%/skins/Blue.Sky.skin", u"Blue.Sky"},
      {u"c:\\x.d\\noext", u"noext"},
      {u"English.lng", u"English"},
      {u".hidden", u""},
      {u"dir/", u""},
      {u"", u""},
  };
  // Only a dot after the last separator cuts the name, so the dot in the folder "x.d" leaves
  // "noext" whole. In ".hidden" the last dot is the first character, and nothing remains.
  for (const Case& c : cases) {
    EXPECT_EQ(base_name(c.path), c.base) << std::string(c.path.begin(), c.path.end());
  }
}

}  // namespace
}  // namespace metronome::settings
