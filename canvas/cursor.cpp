/*
 * Turns cursor names into platform cursors through a keyword table and shows them, with null
 * standing for no cursor between the two steps.
 */
#include "canvas/cursor.h"

#include "canvas/keywords.h"

namespace zazaviz {

namespace {

using platform::CursorKind;

constexpr Keyword<CursorKind> kCursorNames[] = {
    {CursorKind::kArrow, u"ARROW"},   {CursorKind::kHand, u"HAND"},
    {CursorKind::kIBeam, u"IBEAM"},   {CursorKind::kSizeNESW, u"SIZENESW"},
    {CursorKind::kSizeNS, u"SIZENS"}, {CursorKind::kSizeNWSE, u"SIZENWSE"},
    {CursorKind::kSizeWE, u"SIZEWE"}, {CursorKind::kSizeAll, u"SIZEALL"},
    {CursorKind::kWait, u"WAIT"},     {CursorKind::kNo, u"NO"},
    {CursorKind::kHelp, u"HELP"},     {CursorKind::kAppStarting, u"APPSTARTING"},
};

}  // namespace

Cursor cursor_by_name(std::u16string_view name) {
  CursorKind kind{};
  if (!find_keyword(kCursorNames, name, kind)) return nullptr;
  return platform::load_cursor(kind);
}

void set_cursor(Cursor cursor) {
  // Loaded on the first call and reused by later ones.
  static const Cursor arrow = platform::load_cursor(CursorKind::kArrow);
  // A null from cursor_by_name can be passed straight in and shows the arrow.
  platform::show_cursor(cursor ? cursor : arrow);
}

}  // namespace zazaviz
