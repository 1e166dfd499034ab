// The device initialises its component runtime per thread; Linux has no counterpart, so this is
// a token that keeps the places where it happens visible.
#pragma once

namespace platform {
struct ComApartment {
  ComApartment() = default;
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;
};
}  // namespace platform
