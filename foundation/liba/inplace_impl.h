// An implementation object held in a fixed-size slot inside its owner, so that the owner's header
// need not show the implementation and no heap allocation is made.
//
// T may be incomplete where the owner is declared. The owner's constructor and destructor must be
// defined where T is complete; there the slot's size and alignment are checked at compile time.
#pragma once

#include <cstddef>
#include <new>
#include <utility>

#include "foundation/liba/nocopy.h"

namespace liba {

template <class T, std::size_t Size, std::size_t Align = alignof(std::max_align_t)>
class InplaceImpl : Nocopy {
 public:
  template <class... Args>
  explicit InplaceImpl(Args&&... args) {
    static_assert(sizeof(T) <= Size, "implementation does not fit its in-place slot");
    static_assert(Align % alignof(T) == 0, "implementation needs a stricter alignment");
    new (storage_) T(std::forward<Args>(args)...);
  }
  ~InplaceImpl() { get()->~T(); }

  T* get() { return std::launder(reinterpret_cast<T*>(storage_)); }
  const T* get() const { return std::launder(reinterpret_cast<const T*>(storage_)); }
  T* operator->() { return get(); }
  const T* operator->() const { return get(); }
  T& operator*() { return *get(); }
  const T& operator*() const { return *get(); }

 private:
  alignas(Align) unsigned char storage_[Size];
};

}  // namespace liba
