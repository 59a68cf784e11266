// Where the game finds the pictures it ships with and keeps the player's last one.
#pragma once

#include <string>
#include <vector>

// A file shipped with the game: beside the program, as in the build folder and the per-user
// install, else in the data folder the build was configured with, as in a system install.
std::string ShippedFile(const std::string& name);
// The player's last picture: in the program's folder where the player may write there, else in
// the player's data folder, since a system install's folder is not the player's to change.
std::string KeptPicturePath();
// What start-up loads: the kept picture when there is one, else the one shipped with the game.
std::string StartupPicturePath();
// The program's translation into a language ("de"), shipped with the pictures.
std::string TranslationFile(const std::string& language);
// The globe at every size shipped, for the windows' icons.
std::vector<std::string> ShippedIcons();
// The program that decodes every picture from outside the game: beside the program, else
// where the build's layout installs it.
std::string PictureDecoder();
