/*
 * Checks the parser that turns a setlist's text into songs, and the step function that moves
 * through them. A good line adds a Song, a bad one adds a message with the file name and line
 * number, and a comment or blank line adds nothing, so a bad line does not cost its neighbours.
 * The text is passed in memory; the file name beside it shows up in the messages.
 */
#include "metronome/engine/setlist.h"

#include <gtest/gtest.h>

#include <string>

namespace metronome::setlist {
namespace {

// Makes a name printable: each UTF-16 unit of 0x80 or more becomes one "?", so a character beyond
// the 16-bit range would give two.
std::string narrow(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  return out;
}

TEST(SetlistLines, GoodLinesGiveTheirSongs) {
  struct Case {
    std::string line;
    Song want;
  } cases[] = {
      {"Opening; 132; 4/4", {u"Opening", 132, 3, u"", 0}},
      {"  Take Five ;172;3+2  ", {u"Take Five", 172, 5, u"", 0}},
      {"Waltz\tfor Anna; 96; 3/4; Wood", {u"Waltz\tfor Anna", 96, 2, u"Wood", 0}},
      {"Blues; 60; 6/8; Wood; 3", {u"Blues", 60, 6, u"Wood", 3}},
      {"Blues; 60; 6/8; ; 3", {u"Blues", 60, 6, u"", 3}},
      {"Solo; 30; -1-", {u"Solo", 30, 0, u"", 0}},
      {"Odd; 200; 7/8 # a comment after the fields", {u"Odd", 200, 7, u"", 0}},
      {"Song #9; 100; 5/8", {u"Song #9", 100, 4, u"", 0}},
      {"Trailing; 100; 2/4;", {u"Trailing", 100, 1, u"", 0}},
      // UTF-8 names, a character beyond the 16-bit range too.
      {"Für Elise; 70; 3/4", {u"F\u00fcr Elise", 70, 2, u"", 0}},
      {"Песня; 120; 4/4", {u"\u041f\u0435\u0441\u043d\u044f", 120, 3, u"", 0}},
      {"Clef \xF0\x9D\x84\x9E; 88; 2/4", {u"Clef \U0001D11E", 88, 1, u"", 0}},
      // Limited as the stored settings are.
      {"Fast; 300; 4/4", {u"Fast", 240, 3, u"", 0}},
      {"Slow; 1; 4/4", {u"Slow", 30, 3, u"", 0}},
      {"Below; -40; 4/4", {u"Below", 30, 3, u"", 0}},
      {"Huge; 99999999999999999999999; 4/4", {u"Huge", 240, 3, u"", 0}},
      {"By number; 100; 3", {u"By number", 100, 3, u"", 0}},
      {"Wrapped; 100; 9", {u"Wrapped", 100, 1, u"", 0}},
      {"Wrapped back; 100; -1", {u"Wrapped back", 100, 7, u"", 0}},
      {"Sub; 100; 4/4; ; 4", {u"Sub", 100, 3, u"", 4}},
      {"Sub off; 100; 4/4; ; 9", {u"Sub off", 100, 3, u"", 1}},
  };
  // A left-out subdivision gives 0 but an unusable 9 gives 1, so a song that names none can be
  // told apart. The measure may be its written form or its number, which wraps around 8 values: 9
  // gives 1, -1 gives 7. A "#" after the fields starts a comment, while in "Song #9" it stays in
  // the name.
  for (const Case& c : cases) {
    const Setlist s = parse(c.line, u"gig.txt");
    ASSERT_EQ(s.songs.size(), 1u) << c.line;
    EXPECT_EQ(s.songs[0], c.want) << c.line;
    EXPECT_TRUE(s.problems.empty()) << c.line;
  }
}

TEST(SetlistLines, CommentsAndBlankLinesHoldNoSong) {
  // The indented comment has all the fields of a song, so it would turn up as one if the blanks
  // before its "#" mattered.
  for (const std::string line : {"", "   ", "\t", "# Friday", "   # indented; 120; 4/4", "#"}) {
    const Setlist s = parse(line, u"gig.txt");
    EXPECT_TRUE(s.songs.empty()) << line;
    EXPECT_TRUE(s.problems.empty()) << line;
  }
}

TEST(SetlistLines, BadLinesAreReportedWithFileAndLine) {
  struct Case {
    std::string line;
    std::u16string message;
  } cases[] = {
      {"Just a name", u"no tempo after the name"},
      {"Name;", u"no tempo after the name"},
      {"Name; ; 4/4", u"no tempo after the name"},
      {"Name; 120", u"no measure after the tempo"},
      {"Name; 120;  ", u"no measure after the tempo"},
      {"; 120; 4/4", u"a song needs a name before the first \";\""},
      {"Name; fast; 4/4", u"the tempo \"fast\" is not a whole number"},
      {"Name; 120.5; 4/4", u"the tempo \"120.5\" is not a whole number"},
      {"Name; 120; 9/4",
       u"unknown measure \"9/4\" (one of -1-, 2/4, 3/4, 4/4, 5/8, 3+2, 6/8, 7/8)"},
      {"Name; 120; 4/4; Wood; 2; extra",
       u"more than five fields (name; tempo; measure; sound set; subdivision)"},
      {"Name; 120; 4/4; Wood; two", u"the subdivision \"two\" is not a whole number"},
      {"Caf\xE9; 120; 4/4", u"not UTF-8 text"},           // Latin-1
      {"A\xC0\x80; 120; 4/4", u"not UTF-8 text"},         // overlong
      {"A\xED\xA0\x80; 120; 4/4", u"not UTF-8 text"},     // a surrogate
      {"A\xE2\x82; 120; 4/4", u"not UTF-8 text"},         // cut short
      {"A\xF4\x90\x80\x80; 120; 4/4", u"not UTF-8 text"}  // beyond U+10FFFF
  };
  // Each bad line between two good ones: its number in the message, the good ones kept.
  for (const Case& c : cases) {
    // The comment line counts too, which makes the bad line the third and explains the ":3:"
    // expected below.
    const std::string text = "First; 100; 4/4\n# comment\n" + c.line + "\nLast; 110; 3/4\n";
    const Setlist s = parse(text, u"/home/u/setlists/gig.txt");
    ASSERT_EQ(s.songs.size(), 2u) << c.line;
    EXPECT_EQ(s.songs[0].name, u"First");
    EXPECT_EQ(s.songs[1].name, u"Last");
    ASSERT_EQ(s.problems.size(), 1u) << c.line;
    EXPECT_EQ(s.problems[0], u"/home/u/setlists/gig.txt:3: " + c.message) << c.line;
  }
}

TEST(SetlistFiles, AByteOrderMarkAndCrLfLineEndsAreRead) {
  const Setlist s =
      parse("\xEF\xBB\xBF# gig\r\nOne; 100; 4/4\r\n\r\nTwo; 120; 3/4; Wood\r\nbad\r\n", u"gig.txt");
  ASSERT_EQ(s.songs.size(), 2u);
  EXPECT_EQ(s.songs[0], (Song{u"One", 100, 3, u"", 0}));
  EXPECT_EQ(s.songs[1], (Song{u"Two", 120, 2, u"Wood", 0}));
  ASSERT_EQ(s.problems.size(), 1u);
  EXPECT_EQ(s.problems[0], u"gig.txt:5: no tempo after the name");
  // The mark belongs only at the start; a last line without an end is read too.
  const Setlist t = parse("One; 100; 4/4\n\xEF\xBB\xBFTwo; 100; 4/4", u"gig.txt");
  ASSERT_EQ(t.songs.size(), 2u);
  // The second mark is read as U+FEFF and stays in the name, where narrow turns it into "?".
  EXPECT_EQ(narrow(t.songs[1].name), "?Two");
  EXPECT_TRUE(parse("", u"gig.txt").songs.empty());
  EXPECT_TRUE(parse("\xEF\xBB\xBF", u"gig.txt").songs.empty());
}

TEST(SetlistFiles, TenThousandSongsAllLoadInOrder) {
  std::string text = "# a long evening\n";
  for (int i = 0; i < 10000; ++i) {
    // The tempo runs from 30 to 240 and the pattern from 0 to 7, so nothing is limited or wrapped
    // and each song follows from its number: song 4999 has tempo 176 and pattern 7.
    text += "Song " + std::to_string(i) + "; " + std::to_string(30 + i % 211) + "; " +
            std::to_string(i % 8) + "\r\n";
  }
  ASSERT_LE(text.size(), max_file_bytes);
  const Setlist s = parse(text, u"long.txt");
  ASSERT_EQ(s.songs.size(), 10000u);
  EXPECT_TRUE(s.problems.empty());
  for (int i : {0, 1, 4999, 9999}) {
    const std::string name = "Song " + std::to_string(i);
    EXPECT_EQ(s.songs[static_cast<std::size_t>(i)],
              (Song{std::u16string(name.begin(), name.end()), 30 + i % 211, i % 8, u"", 0}));
  }
}

TEST(SetlistSteps, NextAndPreviousStopAtTheEnds) {
  struct Case {
    std::size_t current, count;
    int step;
    std::size_t want;
  } cases[] = {
      {0, 3, +1, 1}, {1, 3, +1, 2}, {2, 3, +1, 2},  // Next on the last stays
      {2, 3, -1, 1}, {1, 3, -1, 0}, {0, 3, -1, 0},  // Previous on the first stays
      {0, 1, +1, 0}, {0, 1, -1, 0},                 // one song
      {0, 0, +1, 0}, {0, 0, -1, 0},                 // none
      {7, 3, +1, 0}, {7, 3, -1, 2},                 // no current song yet
  };
  for (const Case& c : cases) {
    // An index past the end, here 7 of 3, means that no song is current: a step forward goes to
    // the first and a step back to the last. With no songs the result is 0, which is no valid
    // index, so a caller has to look at the count before using it.
    EXPECT_EQ(step(c.current, c.count, c.step), c.want)
        << c.current << " of " << c.count << " by " << c.step;
  }
}

}  // namespace
}  // namespace metronome::setlist
