/*
 * Keeps one replaceable factory for menu managers in a function-local static, built on first use,
 * and falls back to a do-nothing manager.
 */
#include "skin/menu_manager_impl.h"

namespace zazaviz {

namespace {
MenuManagerFactory& factory() {
  static MenuManagerFactory f;
  return f;
}
}  // namespace

void set_menu_manager_factory(MenuManagerFactory f) {
  factory() = std::move(f);
}

std::unique_ptr<MenuManagerImpl> create_menu_manager() {
  if (factory()) {
    if (auto m = factory()()) return m;
  }
  return std::make_unique<MenuManagerImplNone>();
}

}  // namespace zazaviz
