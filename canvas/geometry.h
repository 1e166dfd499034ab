// Geometry and colour of the skin user interface, in device pixels.
#pragma once

#include <cstdint>

namespace zazaviz {

struct Point {
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
  std::int32_t width = 0;
  std::int32_t height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

// Right and bottom are exclusive.
struct Rect {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;

  Rect() = default;
  Rect(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b)
      : left(l), top(t), right(r), bottom(b) {}
  Rect(Point origin, Size size)
      : left(origin.x),
        top(origin.y),
        right(origin.x + size.width),
        bottom(origin.y + size.height) {}

  bool empty() const { return right <= left || bottom <= top; }
  std::int32_t width() const { return right - left; }
  std::int32_t height() const { return bottom - top; }
  friend bool operator==(const Rect&, const Rect&) = default;
};

// A skin colour: red, green, blue.
struct Color {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;

  // The surfaces' pixel value, 0x00RRGGBB.
  std::uint32_t pixel() const {
    return static_cast<std::uint32_t>(red) << 16 | static_cast<std::uint32_t>(green) << 8 | blue;
  }
  friend bool operator==(const Color&, const Color&) = default;
};

}  // namespace zazaviz
