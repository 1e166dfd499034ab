#include "foundation/liba/shared_buffer.h"

#include <cstring>
#include <new>

namespace liba {

SharedBuffer::Block* SharedBuffer::allocate(std::uint32_t n) {
  void* memory = ::operator new(sizeof(Block) + n);
  Block* b = new (memory) Block;
  b->refs.store(1, std::memory_order_relaxed);
  b->size = n;
  return b;
}

// Empty views share one block of size 0 that is never freed (the static holds a count), so
// default-constructed buffers and blocks cost no allocation.
SharedBuffer::Block* SharedBuffer::empty_block() {
  static Block empty{{1}, 0};
  return &empty;
}

void SharedBuffer::release(Block* b) {
  if (b->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    b->~Block();
    ::operator delete(b);
  }
}

SharedBuffer::SharedBuffer() : block(empty_block()), offset(0), view_length(0) {
  retain(block);
}

SharedBuffer::SharedBuffer(std::uint32_t n) : block(allocate(n)), offset(0), view_length(n) {}

SharedBuffer::SharedBuffer(const void* bytes, std::uint32_t n) : SharedBuffer(n) {
  if (n != 0) std::memcpy(block->bytes(), bytes, n);
}

SharedBuffer::SharedBuffer(const SharedBuffer& other)
    : block(other.block), offset(other.offset), view_length(other.view_length) {
  retain(block);
}

SharedBuffer& SharedBuffer::operator=(const SharedBuffer& other) {
  retain(other.block);
  release(block);
  block = other.block;
  offset = other.offset;
  view_length = other.view_length;
  return *this;
}

SharedBuffer::~SharedBuffer() {
  release(block);
}

SharedBuffer SharedBuffer::slice(std::uint32_t at, std::uint32_t length) const {
  SharedBuffer view(*this);
  if (at > view_length) at = view_length;
  if (length > view_length - at) length = view_length - at;
  view.offset = offset + at;
  view.view_length = length;
  return view;
}

std::uint8_t* SharedBuffer::writable() {
  if (block->refs.load(std::memory_order_acquire) != 1) {
    Block* own = allocate(view_length);
    if (view_length != 0) std::memcpy(own->bytes(), block->bytes() + offset, view_length);
    release(block);
    block = own;
    offset = 0;
  }
  return block->bytes() + offset;
}

std::uint32_t SharedBuffer::copy_in(std::int64_t position, const SharedBuffer& source) {
  if (position < 0 || position > view_length) return 0;
  const auto at = static_cast<std::uint32_t>(position);
  std::uint32_t n = source.view_length;
  if (n > view_length - at) n = view_length - at;
  if (n == 0) return 0;
  // The source may be a view of this very block: keep it alive and read it before a private
  // copy replaces the block.
  const SharedBuffer from(source);
  std::uint8_t* to = writable();
  std::memmove(to + at, from.data(), n);
  return n;
}

}  // namespace liba
