// The program's own path and the well-known folders of the device, as Linux provides them.
#pragma once

#include <string>

namespace platform {

// Full path of the running program (/proc/self/exe), read anew at every call; empty when the
// system does not tell. Tests may replace it with override_module_path (empty restores).
std::string module_path();
void override_module_path(const std::string& path);

enum class Folder {
  my_documents,   // the XDG documents folder (user-dirs.dirs), else ~/Documents
  windows,        // the device's system folder: $XDG_DATA_HOME/zazaviz, where users drop skins
  startup,        // $XDG_CONFIG_HOME/autostart
  programs,       // $XDG_DATA_HOME/applications
  start_menu,     // $XDG_DATA_HOME/applications
  program_files,  // no Linux counterpart: empty
};

// The folder's path without a trailing "/", or empty when unknown. Asked of the environment once,
// on first use; the folders need not exist. Tests may replace one with override_folder.
std::string special_folder(Folder f);
void override_folder(Folder f, const std::string& path);

}  // namespace platform
