// The language keys the program itself looks up (menus, soft keys, the about dialog), in one
// place: the main form, the menus and the about dialog take their keys from here, and a test
// checks that every language file shipped next to the program has each of them.
#pragma once

#include <array>
#include <string_view>

namespace texts {

// Soft-key items and the main menu.
inline constexpr std::u16string_view kPlay = u"Play";
inline constexpr std::u16string_view kStop = u"Stop";
inline constexpr std::u16string_view kMenu = u"Menu";
inline constexpr std::u16string_view kAbout = u"About";
inline constexpr std::u16string_view kExit = u"Exit";
inline constexpr std::u16string_view kSkin = u"Skin";
inline constexpr std::u16string_view kLanguage = u"Language";
// The titles of a soft key that carries several items.
inline constexpr std::u16string_view kSoftButtonOk = u"menuSoftButtonOk";
inline constexpr std::u16string_view kSoftButtonMenu = u"menuSoftButtonMenu";
// The about dialog: the maker's address, and the distributor's, whose key begins with the
// "Portal" of portal.txt (the shipped one names the maker, "Orvek").
inline constexpr std::u16string_view kMakerUrl = u"Orvek_URL";
inline constexpr std::u16string_view kPortalLogoUrl = u"Orvek_LOGO_URL";

inline constexpr std::array<std::u16string_view, 11> kProgramKeys = {
    kPlay,     kStop,         kMenu,           kAbout,    kExit,         kSkin,
    kLanguage, kSoftButtonOk, kSoftButtonMenu, kMakerUrl, kPortalLogoUrl};

}  // namespace texts
