/*
 * Checks the sharing rules of SharedBuffer: copies, slices and assignments refer to one counted
 * block, and a write through a view that shares its block first gives that view a block of its
 * own. The tests build buffers from literals with text(), act on them, then compare contents
 * through bytes_of() and sharing through the count and the data pointers. The last test copies and
 * slices on several threads and expects the count to come back to one.
 */
#include "foundation/liba/shared_buffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace liba {
namespace {

// The terminating zero is left out: "abc" gives a buffer of length 3.
SharedBuffer text(const char* s) {
  return SharedBuffer(s, static_cast<std::uint32_t>(std::strlen(s)));
}

// Needs the explicit length, because the bytes carry no terminator and a slice may end in the
// middle of its block.
std::string bytes_of(const SharedBuffer& b) {
  return std::string(reinterpret_cast<const char*>(b.data()), b.length());
}

TEST(SharedBuffer, ConstructionAndCopies) {
  SharedBuffer empty;
  EXPECT_EQ(empty.length(), 0u);
  SharedBuffer sized(12);
  EXPECT_EQ(sized.length(), 12u);
  EXPECT_EQ(sized.use_count(), 1u);

  SharedBuffer a = text("hello");
  EXPECT_EQ(bytes_of(a), "hello");
  {
    SharedBuffer b(a);
    EXPECT_TRUE(b.shares_block_with(a));
    EXPECT_EQ(a.use_count(), 2u);
    EXPECT_EQ(b.data(), a.data());  // sharing, never copying
  }
  EXPECT_EQ(a.use_count(), 1u);
}

TEST(SharedBuffer, SelfAssignmentKeepsBlockAndCount) {
  SharedBuffer a = text("abc");
  const std::uint8_t* before = a.data();
  SharedBuffer& alias = a;
  // Here a holds the only reference, so an assignment that released the old block before taking
  // the new one would free the bytes it is about to share.
  a = alias;
  EXPECT_EQ(a.use_count(), 1u);
  EXPECT_EQ(a.data(), before);
  EXPECT_EQ(bytes_of(a), "abc");
}

TEST(SharedBuffer, AssignmentReleasesOldBlockAndShares) {
  SharedBuffer a = text("abc");
  SharedBuffer b = text("xyz");
  // Keeps the old block of b alive so that its count can be read afterwards: 2 before the
  // assignment, 1 after it.
  SharedBuffer keep_b(b);
  b = a;
  EXPECT_TRUE(b.shares_block_with(a));
  EXPECT_EQ(a.use_count(), 2u);
  EXPECT_EQ(keep_b.use_count(), 1u);  // b let go of its old block
  EXPECT_EQ(bytes_of(keep_b), "xyz");
}

TEST(SharedBuffer, WritableAfterAssignmentCopiesOnWrite) {
  SharedBuffer source = text("abcdef");
  SharedBuffer target;
  target = source;
  std::uint8_t* p = target.writable();
  p[0] = 'X';
  EXPECT_FALSE(target.shares_block_with(source));
  EXPECT_EQ(bytes_of(source), "abcdef");
  EXPECT_EQ(bytes_of(target), "Xbcdef");
  EXPECT_EQ(source.use_count(), 1u);
  EXPECT_EQ(target.use_count(), 1u);
  // Not shared any more: no further copy.
  EXPECT_EQ(target.writable(), p);
}

TEST(SharedBuffer, WritableOnSharedSliceCopiesOnlyTheView) {
  SharedBuffer whole = text("0123456789");
  SharedBuffer part = whole.slice(3, 4);
  part.writable()[0] = 'x';
  EXPECT_EQ(bytes_of(part), "x456");
  EXPECT_EQ(bytes_of(whole), "0123456789");
  EXPECT_EQ(part.use_count(), 1u);
}

TEST(SharedBuffer, SliceOfSliceAddsOffsetsAndSharesFirstBlock) {
  SharedBuffer whole = text("0123456789");
  SharedBuffer outer = whole.slice(2, 7);  // "2345678"
  SharedBuffer inner = outer.slice(3, 3);  // "567"
  EXPECT_EQ(bytes_of(inner), "567");
  // The offsets add up: 2 into whole and 3 into outer make byte 5 of the block.
  EXPECT_EQ(inner.data(), whole.data() + 5);
  EXPECT_TRUE(inner.shares_block_with(whole));
  EXPECT_EQ(whole.use_count(), 3u);
}

TEST(SharedBuffer, SliceReachingPastTheViewIsCutAtItsEnd) {
  SharedBuffer whole = text("0123456789");
  SharedBuffer outer = whole.slice(2, 4);  // "2345"
  // From offset 2 the 4-byte view has only 2 bytes left, so 100 is cut to 2, although the block
  // itself goes on to "9". Offset 9 is past the view and gives an empty slice.
  EXPECT_EQ(bytes_of(outer.slice(2, 100)), "45");
  EXPECT_EQ(outer.slice(9, 1).length(), 0u);
}

TEST(SharedBuffer, CopyIn) {
  struct Case {
    const char* name;
    std::int64_t position;
    const char* source;
    // The smaller of the source length and the room after position; 8 bytes at position 3 of 6
    // give 3. A position outside the target gives 0 and changes nothing.
    std::uint32_t copied;
    const char* after;
  } cases[] = {
      {"start", 0, "ab", 2, "ab...."},
      {"middle", 2, "ab", 2, "..ab.."},
      {"long source: only the room left", 3, "abcdefgh", 3, "...abc"},
      {"at the end", 6, "ab", 0, "......"},
      {"past the end", 7, "ab", 0, "......"},
      {"negative", -1, "ab", 0, "......"},
      {"empty source", 1, "", 0, "......"},
  };
  for (const Case& c : cases) {
    SharedBuffer target = text("......");
    EXPECT_EQ(target.copy_in(c.position, text(c.source)), c.copied) << c.name;
    EXPECT_EQ(bytes_of(target), c.after) << c.name;
  }
}

TEST(SharedBuffer, CopyInLeavesOtherViewsOfTheBlockAlone) {
  SharedBuffer original = text("......");
  SharedBuffer target(original);
  EXPECT_EQ(target.copy_in(1, text("ab")), 2u);
  EXPECT_EQ(bytes_of(target), ".ab...");
  EXPECT_EQ(bytes_of(original), "......");
}

TEST(SharedBuffer, CopyInFromAViewOfItsOwnBlock) {
  SharedBuffer target = text("abcdef");
  // Source bytes 0 to 3 overlap target bytes 2 to 5. A plain forward copy within the block would
  // read bytes it had just overwritten and give "ababab".
  EXPECT_EQ(target.copy_in(2, target.slice(0, 4)), 4u);
  EXPECT_EQ(bytes_of(target), "ababcd");
}

TEST(SharedBuffer, EmptyViewsCanBeWrittenAndShared) {
  SharedBuffer a;
  SharedBuffer b;
  EXPECT_NE(a.writable(), nullptr);
  b = a;
  EXPECT_EQ(b.length(), 0u);
  EXPECT_EQ(a.copy_in(0, text("x")), 0u);
}

// Views of one block copied and released on several threads at once (run under TSan too).
TEST(SharedBuffer, CountsAreSafeAcrossThreads) {
  SharedBuffer shared = text("payload");
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&shared] {
      for (int i = 0; i < 20000; ++i) {
        // Each pass takes two references and drops both at its end, 160000 of each over the four
        // threads; updates that got lost would show in the final count. The slice starts at byte 1
        // of "payload", hence the 'a'.
        SharedBuffer copy(shared);
        SharedBuffer part = copy.slice(1, 3);
        if (part.data()[0] != 'a') std::abort();
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(shared.use_count(), 1u);
  EXPECT_EQ(bytes_of(shared), "payload");
}

}  // namespace
}  // namespace liba
