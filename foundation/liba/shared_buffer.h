// A reference-counted byte block seen through a view (offset and length).
//
// Views are values: copying one, assigning one or taking a slice shares the block and never
// copies bytes. Only writable() on a shared block and the constructor that copies from a pointer
// copy bytes. The block is freed when its last view is released.
//
// Threads: the count is atomic, so views of one block may be copied and released on different
// threads. One view object is not itself safe to use from two threads at once, and writing
// through a block that another thread reads is the callers' business (writable() makes a private
// copy first whenever the block is shared).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace liba {

class SharedBuffer {
 public:
  // An empty view (length 0). It still owns a block: a shared block of size 0.
  SharedBuffer();
  // A new block of n bytes, contents undefined, viewed whole.
  explicit SharedBuffer(std::uint32_t n);
  // A new block holding a copy of the n bytes at `bytes`.
  SharedBuffer(const void* bytes, std::uint32_t n);

  SharedBuffer(const SharedBuffer& other);
  // Takes the source's block before releasing its own, so self-assignment is safe.
  SharedBuffer& operator=(const SharedBuffer& other);
  ~SharedBuffer();

  // A view of `length` bytes starting `offset` bytes after this view's start, on the same block.
  // The caller keeps it within this view; a request reaching past it is cut at the view's end so
  // that no view ever leaves its block.
  SharedBuffer slice(std::uint32_t offset, std::uint32_t length) const;

  const std::uint8_t* data() const { return block->bytes() + offset; }
  std::uint32_t length() const { return view_length; }

  // A pointer for writing the view's bytes. A shared block is first replaced by a private copy
  // of exactly the view's bytes (copy-on-write).
  std::uint8_t* writable();

  // Copies min(source length, length() - position) bytes of `source` into this view at
  // `position` (after writable()) and returns how many; 0 when position is outside 0..length().
  std::uint32_t copy_in(std::int64_t position, const SharedBuffer& source);

  // Number of views sharing this view's block (for diagnostics and tests).
  std::uint32_t use_count() const { return block->refs.load(std::memory_order_relaxed); }
  // True when both views share one block.
  bool shares_block_with(const SharedBuffer& other) const { return block == other.block; }

 private:
  // Header and bytes in one allocation: a new block costs one heap allocation.
  struct Block {
    std::atomic<std::uint32_t> refs;
    std::uint32_t size;
    std::uint8_t* bytes() { return reinterpret_cast<std::uint8_t*>(this + 1); }
  };
  static_assert(alignof(Block) <= alignof(std::max_align_t));

  static Block* allocate(std::uint32_t n);
  static Block* empty_block();
  static void retain(Block* b) { b->refs.fetch_add(1, std::memory_order_relaxed); }
  static void release(Block* b);

  Block* block;               // never null
  std::uint32_t offset;       // of the view's first byte within the block
  std::uint32_t view_length;  // offset + view_length <= block->size
};

}  // namespace liba
