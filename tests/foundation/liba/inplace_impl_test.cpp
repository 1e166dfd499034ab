/*
 * Checks that InplaceImpl keeps its object within its own bytes and ends that object's life with
 * its own, using a Probe that counts live instances.
 */
#include "foundation/liba/inplace_impl.h"

#include <gtest/gtest.h>

#include <string>

namespace liba {
namespace {

struct Probe {
  Probe(int& counter, std::string label) : alive(counter), name(std::move(label)) { ++alive; }
  ~Probe() { --alive; }
  // Refers to the test's counter, so the count outlives the Probe.
  int& alive;
  std::string name;
};

TEST(InplaceImpl, ConstructsInPlaceAndDestroysWithOwner) {
  int alive = 0;
  {
    InplaceImpl<Probe, 64> slot(alive, "x");
    EXPECT_EQ(alive, 1);
    EXPECT_EQ(slot->name, "x");
    EXPECT_GE(reinterpret_cast<const char*>(slot.get()), reinterpret_cast<const char*>(&slot));
    EXPECT_LT(reinterpret_cast<const char*>(slot.get()),
              reinterpret_cast<const char*>(&slot) + sizeof(slot));
  }
  EXPECT_EQ(alive, 0);
}

}  // namespace
}  // namespace liba
