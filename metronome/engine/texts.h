// The language keys the program itself looks up (menus, soft keys, the about dialog), listed in
// one place so that a test can check that every language file shipped next to the program has
// each of them. The skin preview's soft keys take theirs from here; the main form and the about
// dialog spell the same keys where they look them up.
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
// The sound-set and subdivision sub-menus.
inline constexpr std::u16string_view kSound = u"Sound";
inline constexpr std::u16string_view kSubdivision = u"Subdivision";
inline constexpr std::u16string_view kSubdivisionOff = u"SubdivisionOff";
inline constexpr std::u16string_view kSubdivision2 = u"Subdivision2";
inline constexpr std::u16string_view kSubdivision3 = u"Subdivision3";
inline constexpr std::u16string_view kSubdivision4 = u"Subdivision4";
// Why a sound set is not offered; "%1" stands for the file's name.
inline constexpr std::u16string_view kSoundFileMissing = u"SoundFileMissing";
inline constexpr std::u16string_view kSoundFileUnreadable = u"SoundFileUnreadable";
inline constexpr std::u16string_view kSoundFileNotWav = u"SoundFileNotWav";
inline constexpr std::u16string_view kSoundFileNotPcm = u"SoundFileNotPcm";
inline constexpr std::u16string_view kSoundFileExtensible = u"SoundFileExtensible";
inline constexpr std::u16string_view kSoundFileFormat = u"SoundFileFormat";
inline constexpr std::u16string_view kSoundFileEmpty = u"SoundFileEmpty";
inline constexpr std::u16string_view kSoundFileTruncated = u"SoundFileTruncated";
inline constexpr std::u16string_view kSoundNameTaken = u"SoundNameTaken";
// The titles of a soft key that carries several items.
inline constexpr std::u16string_view kSoftButtonOk = u"menuSoftButtonOk";
inline constexpr std::u16string_view kSoftButtonMenu = u"menuSoftButtonMenu";
// The about dialog: the maker's address, and the distributor's, whose key begins with the
// "Portal" of portal.txt (the shipped one names the maker, "Orvek").
inline constexpr std::u16string_view kMakerUrl = u"Orvek_URL";
inline constexpr std::u16string_view kPortalLogoUrl = u"Orvek_LOGO_URL";

inline constexpr std::array<std::u16string_view, 26> kProgramKeys = {kPlay,
                                                                     kStop,
                                                                     kMenu,
                                                                     kAbout,
                                                                     kExit,
                                                                     kSkin,
                                                                     kLanguage,
                                                                     kSoftButtonOk,
                                                                     kSoftButtonMenu,
                                                                     kMakerUrl,
                                                                     kPortalLogoUrl,
                                                                     kSound,
                                                                     kSubdivision,
                                                                     kSubdivisionOff,
                                                                     kSubdivision2,
                                                                     kSubdivision3,
                                                                     kSubdivision4,
                                                                     kSoundFileMissing,
                                                                     kSoundFileUnreadable,
                                                                     kSoundFileNotWav,
                                                                     kSoundFileNotPcm,
                                                                     kSoundFileExtensible,
                                                                     kSoundFileFormat,
                                                                     kSoundFileEmpty,
                                                                     kSoundFileTruncated,
                                                                     kSoundNameTaken};

}  // namespace texts
