// The shipped pictures' folder and the place of the kept picture.
#include "picture/kept.h"

#include <string_view>

#include "build.h"
#include "runtime/basic.h"
#include "runtime/files.h"

#ifndef TAVRO_DATA_DIR
#define TAVRO_DATA_DIR "."
#endif
#ifndef TAVRO_DECODER_DIR
#define TAVRO_DECODER_DIR "."
#endif

namespace {
constexpr const char* KeptName = "Dove.jpg";
// Built with the pictures apart from the program, as a system package is, the program's folder
// is the system's, even for root: never keep a picture there.
constexpr bool SystemLayout = std::string_view(TAVRO_DATA_DIR) != ".";
}  // namespace

std::string ShippedFile(const std::string& name) {
  const std::string beside = rt::App::Path() + "/" + name;
  if (rt::FileExists(beside)) return beside;
  return rt::App::Path() + "/" TAVRO_DATA_DIR "/" + name;
}

std::string KeptPicturePath() {
  if (!SystemLayout && rt::FolderWritable(rt::App::Path())) return rt::App::Path() + "/" + KeptName;
  return rt::UserDataFolder("tavro-puzzle") + "/" + KeptName;
}

std::string StartupPicturePath() {
  const std::string kept = KeptPicturePath();
  return rt::FileExists(kept) ? kept : ShippedFile(KeptName);
}

std::string TranslationFile(const std::string& language) {
  return ShippedFile("translations/tavro-puzzle_" + language + ".qm");
}

std::vector<std::string> ShippedIcons() {
  std::vector<std::string> files;
  for (int size : TavroIconSizes)
    files.push_back(ShippedFile("tavro-puzzle-" + std::to_string(size) + ".png"));
  return files;
}

std::string PictureDecoder() {
  const std::string beside = rt::App::Path() + "/tavro-puzzle-decoder";
  if (rt::FileExists(beside)) return beside;
  return rt::App::Path() + "/" TAVRO_DECODER_DIR "/tavro-puzzle-decoder";
}
