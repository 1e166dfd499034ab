/*
 * Builds small WAV files byte by byte, opens each with the reader and compares what comes out with
 * the bytes that went in. header() and samples() make the contents, write() stores them in the
 * test's temporary directory, and view() turns a pulled block back into bytes. Recorder covers the
 * push direction and asks the reader for its position in the middle of a delivery. Damaged files
 * come from patching or cutting a good one at fixed header offsets, so those tests depend on the
 * field order in header().
 */
#include "audio/file_reader_wav.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace audio {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Low byte first, the order RIFF files use: 8820 (0x2274) is stored as 0x74, 0x22. The casts drop
// everything above the low 16 bits.
void put16(Bytes& b, std::uint32_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(Bytes& b, std::uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}
// Copies exactly four characters and no terminator, so t must have at least four.
void tag(Bytes& b, const char* t) {
  b.resize(b.size() + 4);
  std::memcpy(b.data() + b.size() - 4, t, 4);
}

// The canonical 44-byte header, field by field.
Bytes header(std::uint16_t channels, std::uint32_t rate, std::uint16_t bits,
             std::uint32_t data_bytes, std::uint16_t format_tag = 1) {
  const std::uint16_t align = static_cast<std::uint16_t>(channels * bits / 8);
  Bytes b;
  tag(b, "RIFF");
  // The size leaves out the RIFF tag and the size field itself: 44 - 8 = 36 header bytes, plus the
  // data.
  put32(b, 36 + data_bytes);  // RIFF size (not checked)
  tag(b, "WAVE");
  tag(b, "fmt ");
  put32(b, 16);            // format chunk size
  put16(b, format_tag);    // 1: PCM
  put16(b, channels);      // channels
  put32(b, rate);          // samples per second
  put32(b, rate * align);  // average bytes per second
  put16(b, align);         // block alignment
  put16(b, bits);          // bits per sample
  tag(b, "data");
  put32(b, data_bytes);  // data chunk size; the samples follow
  return b;
}

// Sample bytes 0, 1, 2, ... (mod 251, so no two nearby blocks look alike).
Bytes samples(std::size_t n, std::uint8_t seed = 0) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>((i + seed) % 251);
  return b;
}

// The left side is taken by value and extended, so neither operand changes and sums can be
// chained.
Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Bytes view(const PCMData& p) {
  return Bytes(p.data.data(), p.data.data() + p.data.length());
}

class WavFiles : public ::testing::Test {
 protected:
  // Loops reuse the default name, so each case's reader must be gone before the next file is
  // written. Widening char by char gives the right path as long as it is ASCII.
  std::u16string write(const Bytes& bytes, const std::string& name = "t.wav") {
    std::string path = dir / name;
    test_support::write_file(path, std::string(bytes.begin(), bytes.end()));
    return std::u16string(path.begin(), path.end());
  }
  test_support::TempDir dir;
};

// Records pushed blocks; may call back into the reader while a push is delivered.
class Recorder : public Consumer<PCMData> {
 public:
  void on_data(const PCMData& b) override {
    blocks.push_back(b);
    // Read inside the delivery, so it records how far the reader had moved when it handed this
    // block over.
    if (reader) positions.push_back(reader->position_bytes());
  }
  std::vector<PCMData> blocks;
  std::vector<int> positions;
  FileReaderWAVPCM* reader = nullptr;
};

// 8820 bytes of mono 16-bit audio are 4410 frames, so the first pull takes exactly everything. The
// empty block after it keeps the format, unlike the format-0 block after a short read or from a
// reader that is not open.
TEST_F(WavFiles, PlainFileGivesAllItsBytesThenAnEmptyBlockWithTheFormat) {
  Bytes data = samples(8820);
  FileReaderWAVPCM r(write(header(1, 44100, 16, 8820) + data));
  ASSERT_TRUE(r.is_open());
  EXPECT_FALSE(r.at_end());
  PCMData all = r.get_data(4410);
  EXPECT_EQ(view(all), data);
  EXPECT_EQ(all.channels, 1);
  EXPECT_EQ(all.bits_per_sample, 16);
  EXPECT_EQ(all.samples_per_second, 44100);
  PCMData after = r.get_data(4410);
  EXPECT_TRUE(after.empty());
  EXPECT_EQ(after.channels, 1);
  EXPECT_EQ(after.bits_per_sample, 16);
  EXPECT_EQ(after.samples_per_second, 44100);
  EXPECT_TRUE(r.at_end());
  EXPECT_EQ(r.info().data_start, 44u);
  EXPECT_EQ(r.info().riff_size, 36u + 8820u);
}

TEST_F(WavFiles, OddSizedPullsMeetExactlyAtBlockBoundaries) {
  Bytes data = samples(4 * 3001);
  FileReaderWAVPCM r(write(header(2, 22050, 16, 4 * 3001) + data + samples(40, 9)));
  EXPECT_EQ(r.get_data(5).data.length(), 20u);  // stereo 16-bit: 4 bytes a frame
  // The first pull is checked by length alone. Its 20 expected bytes are put in here so that the
  // later pulls must join on right after them.
  Bytes got = data;
  got.resize(20);
  for (int frames : {1, 1000, 7, 2000}) got = got + view(r.get_data(frames));
  // 5 + 1 + 1000 + 7 = 1013 frames, then 1988 are left of the 3001; the trailing chunk is never
  // delivered.
  EXPECT_EQ(got, data);
  EXPECT_TRUE(r.get_data(100).empty());
}

TEST_F(WavFiles, ChunksBeforeTheDataAreSkippedByTheirDeclaredSize) {
  Bytes data = samples(16, 3);
  Bytes fmt18 = header(1, 8000, 8, 16);
  fmt18.resize(36);  // up to the end of the 16 format bytes
  fmt18[16] = 18;    // format chunk size 18 ...
  put16(fmt18, 0);   // ... with an extension size field
  Bytes list;        // a chunk of another kind, odd size, no pad byte
  tag(list, "LIST");
  put32(list, 3);
  list = list + Bytes{'a', 'b', 'c'};
  Bytes data_chunk;
  tag(data_chunk, "data");
  put32(data_chunk, 16);

  // The expected starts add up the parts: 20 + 18 format bytes + 8 for the data chunk's tag and
  // size = 46, and 36 + 8 + 3 + 8 = 55. A walk that rounded the odd size 3 up to 4 would miss the
  // data tag by one byte.
  struct Case {
    const char* name;
    Bytes file;
    std::uint32_t data_start;
  } cases[] = {
      {"18-byte format chunk", fmt18 + data_chunk + data, 46},
      {"LIST between fmt and data",
       [&] {
         Bytes h = header(1, 8000, 8, 16);
         h.resize(36);
         return h + list + data_chunk + data;
       }(),
       55},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FileReaderWAVPCM r(write(c.file));
    ASSERT_TRUE(r.is_open());
    EXPECT_EQ(r.info().data_start, c.data_start);
    EXPECT_EQ(view(r.get_data(100)), data);
  }
}

TEST_F(WavFiles, SeeksRoundToWholeFramesWithinTheFile) {
  FileReaderWAVPCM r(write(header(2, 44100, 16, 40) + samples(40)));  // block alignment 4
  r.seek_bytes(5);
  EXPECT_EQ(r.position_bytes(), 4);
  EXPECT_EQ(r.get_data(1).data.data()[0], 4);
  // Seeks are absolute: the pull has left the position at 8, from where a relative -3 would round
  // to 4, not 0.
  r.seek_bytes(-3);
  EXPECT_EQ(r.position_bytes(), 0);
  r.seek_bytes(1 << 30);  // limited by the file's size
  // The limit is the whole file, 44 + 40 = 84 bytes, although positions count from the start of
  // the data. The position thus lies past the 40 data bytes, where pulls must come back empty.
  EXPECT_EQ(r.position_bytes(), 84);
  EXPECT_TRUE(r.at_end());
  EXPECT_TRUE(r.get_data(1).empty());
  r.seek(0.0);
  EXPECT_EQ(r.position_bytes(), 0);
}

TEST_F(WavFiles, ConversionsForStereo16Bit44100) {
  FileReaderWAVPCM r(write(header(2, 44100, 16, 176400) + samples(176400)));
  EXPECT_DOUBLE_EQ(r.bytes_to_seconds(88200), 0.5);
  EXPECT_EQ(r.seconds_to_bytes(0.5), 88200);
  // One and a half frames become one frame of 4 bytes.
  EXPECT_EQ(r.seconds_to_bytes(1.0 / 44100 * 1.5), 4);  // frames truncated, then whole frames
  EXPECT_EQ(r.seconds_to_bytes(-0.5), -88200);
  // The limit is the largest 32-bit int and is not rounded to a frame, so a caller cannot count on
  // a multiple of 4 here.
  EXPECT_EQ(r.seconds_to_bytes(1e12), 2147483647);  // limited, not undefined
  EXPECT_DOUBLE_EQ(r.duration(), 1.0);
  EXPECT_EQ(r.bits_per_second(), 44100 * 4 * 8);
  EXPECT_EQ(r.channels(), 2);
  EXPECT_EQ(r.bits_per_sample(), 16);
  EXPECT_EQ(r.samples_per_second(), 44100);
  r.get_data(11025);
  EXPECT_DOUBLE_EQ(r.position(), 0.25);
}

TEST_F(WavFiles, PushDeliversWholeFramesInBlocksOfAtMost5000) {
  Bytes data = samples(2 * 12000);
  FileReaderWAVPCM r(write(header(1, 44100, 16, 2 * 12000) + data));
  Recorder rec;
  rec.reader = &r;  // calls back into the reader during each push
  r.attach(&rec);
  EXPECT_TRUE(r.push_bytes(0));
  EXPECT_TRUE(r.push_bytes(1));  // less than a frame
  EXPECT_TRUE(rec.blocks.empty());
  // 22003 bytes hold 11001 whole frames, split as 5000 + 5000 + 1001; the odd byte is dropped.
  // Each recorded position already includes the block being delivered.
  EXPECT_TRUE(r.push_bytes(2 * 11001 + 1));
  ASSERT_EQ(rec.blocks.size(), 3u);
  EXPECT_EQ(rec.blocks[0].frames(), 5000);
  EXPECT_EQ(rec.blocks[1].frames(), 5000);
  EXPECT_EQ(rec.blocks[2].frames(), 1001);
  EXPECT_EQ(rec.positions, (std::vector<int>{10000, 20000, 22002}));
  EXPECT_TRUE(r.push_seconds(0.01));     // 441 frames
  // 11001 + 441 + 558 = 12000 frames, so this push ends exactly at the end of the data and still
  // returns true.
  EXPECT_TRUE(r.push_bytes(2 * 558));    // the last frames
  EXPECT_FALSE(r.push_bytes(2 * 1000));  // nothing left
  Bytes got;
  for (const PCMData& b : rec.blocks) got = got + view(b);
  EXPECT_EQ(got, data);
  // rec is declared after r and destroyed before it, so the link is cut while both exist.
  r.attach(nullptr);
}

TEST_F(WavFiles, ZeroBlockAlignmentReadsNothing) {
  Bytes h = header(1, 44100, 16, 8);
  // Bytes 32 and 33 hold the alignment. The average byte rate in the header stays 88200, so the
  // zero seconds below follow from the alignment and not from that field.
  h[32] = h[33] = 0;  // block alignment 0
  FileReaderWAVPCM r(write(h + samples(8)));
  ASSERT_TRUE(r.is_open());
  EXPECT_EQ(r.bytes_to_seconds(100), 0.0);
  r.seek_bytes(4);
  EXPECT_EQ(r.position_bytes(), 0);
  EXPECT_FALSE(r.push_bytes(8));
  EXPECT_TRUE(r.get_data(4).empty());
}

TEST_F(WavFiles, DataChunkLongerThanTheFileEndsInAShortRead) {
  FileReaderWAVPCM r(write(header(1, 44100, 16, 0x7FFFFFF0) + samples(100)));
  ASSERT_TRUE(r.is_open());
  EXPECT_EQ(r.get_data(25).data.length(), 50u);
  PCMData short_read = r.get_data(4096);  // 50 bytes remain of a declared 8192
  // A short read gives up what it did get: the 50 bytes are not delivered, yet the position counts
  // them as read.
  EXPECT_TRUE(short_read.empty());
  EXPECT_EQ(short_read.channels, 0);
  EXPECT_EQ(r.position_bytes(), 100);  // moved by what could be read
}

// Overwrites four bytes in a copy, leaving the caller's bytes as they were; at + 4 must not exceed
// the size.
Bytes with(Bytes b, std::size_t at, const char* four) {
  std::memcpy(b.data() + at, four, 4);
  return b;
}

TEST_F(WavFiles, DamagedFilesGiveAReaderThatIsNotOpen) {
  const Bytes good = header(1, 44100, 16, 8) + samples(8);
  Bytes tag3 = good;
  tag3[20] = 3;  // IEEE float
  Bytes extensible = good;
  extensible[20] = 0xFE;
  extensible[21] = 0xFF;
  Bytes no_data = with(good, 36, "datb");
  Bytes fmt_huge = good;  // the walk would start beyond any file position
  // In 32-bit arithmetic 20 + 0xFFFFFFFF would wrap to 19, back inside the file, so the sum needs
  // a wider type or a check.
  fmt_huge[16] = fmt_huge[17] = fmt_huge[18] = fmt_huge[19] = 0xFF;
  Bytes chunk_huge = header(1, 44100, 16, 8);
  chunk_huge.resize(36);
  tag(chunk_huge, "junk");
  // Likewise 44 + 0xFFFFFFF0 would wrap to 28, sending the walk backwards to bytes before this
  // chunk.
  put32(chunk_huge, 0xFFFFFFF0);
  Bytes header_only = good;
  header_only.resize(30);

  struct Case {
    const char* name;
    Bytes file;
  } cases[] = {
      {"lower-case riff", with(good, 0, "riff")},
      {"not WAVE", with(good, 8, "AVI ")},
      {"fmt not the first chunk", with(good, 12, "LIST")},
      {"format tag 3", tag3},
      {"format tag 0xFFFE", extensible},
      {"no data chunk", no_data},
      {"format chunk size beyond any position", fmt_huge},
      {"chunk size beyond any position", chunk_huge},
      {"header cut in the format fields", header_only},
      {"empty file", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FileReaderWAVPCM r(write(c.file));
    EXPECT_FALSE(r.is_open());
    EXPECT_TRUE(r.at_end());
    PCMData b = r.get_data(100);
    EXPECT_TRUE(b.empty());
    EXPECT_EQ(b.channels, 0);
    EXPECT_FALSE(r.push_bytes(8));
  }
}

TEST_F(WavFiles, MissingFileIsNotOpen) {
  FileReaderWAVPCM r(u"/nonexistent/none.wav");
  EXPECT_FALSE(r.is_open());
  EXPECT_TRUE(r.at_end());
  EXPECT_TRUE(r.get_data(10).empty());
}

// A file cut at every byte offset: not open, or every block lies within the file's own bytes.
TEST_F(WavFiles, TruncatedAtEveryOffsetNeverReadsOutside) {
  // The full file has 36 header bytes, a 10-byte LIST chunk, 8 bytes of data tag and size, and 24
  // sample bytes, so data_start is 54 and the whole is 78.
  Bytes list;
  tag(list, "LIST");
  put32(list, 2);
  list = list + Bytes{'x', 'y'};
  Bytes h = header(2, 8000, 16, 24);
  h.resize(36);
  Bytes data_chunk;
  tag(data_chunk, "data");
  put32(data_chunk, 24);
  const Bytes full = h + list + data_chunk + samples(24, 5);
  const std::size_t data_start = full.size() - 24;
  for (std::size_t cut = 0; cut <= full.size(); ++cut) {
    SCOPED_TRACE(cut);
    Bytes file(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(cut));
    FileReaderWAVPCM r(write(file));
    EXPECT_EQ(r.is_open(), cut >= data_start);
    Bytes got;
    // The count is fixed, so pulls go on after an empty block. With 14 sample bytes left by the
    // cut, the first pull gets 12 and the next wants 4, finds 2 and gives nothing.
    for (int i = 0; i < 10; ++i) {
      PCMData b = r.get_data(i % 2 ? 1 : 3);
      if (b.empty()) continue;
      got = got + view(b);
    }
    // The condition keeps the unsigned subtraction from wrapping when the cut is before the data.
    // This is an ASSERT because std::equal below reads got.size() bytes of full, and a longer got
    // would take it past the end.
    ASSERT_LE(got.size(), cut > data_start ? cut - data_start : 0);
    EXPECT_TRUE(
        std::equal(got.begin(), got.end(), full.begin() + static_cast<std::ptrdiff_t>(data_start)));
  }
}

}  // namespace
}  // namespace audio
