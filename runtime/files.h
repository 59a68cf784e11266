// The player's folders and what the program may do in them.
#pragma once

#include <string>

namespace rt {

// The player's data folder for the named program: $XDG_DATA_HOME/<name>, or
// ~/.local/share/<name> when that is unset or not absolute, with a HOME that is unset or not
// absolute counting as the root folder. Not created here.
std::string UserDataFolder(const std::string& name);
// True when the folder exists and the player may create files in it.
bool FolderWritable(const std::string& folder);
bool FileExists(const std::string& path);
// Creates the folder and any missing parents; false when it cannot.
bool MakeFolder(const std::string& folder);

}  // namespace rt
