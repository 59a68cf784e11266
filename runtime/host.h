// What blocks or asks the player: message boxes, the open-file dialog, modal windows.
// The real host shows them; a test installs a scripted one.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace rt {

class Form;

struct FileFilter {
  std::string description;
  std::vector<std::string> patterns;  // "*.bmp"
};

struct OpenFileRequest {
  std::string title;
  std::vector<FileFilter> filters;
  int filterIndex = 1;  // 1-based
  std::string fileName;
};

class Host {
 public:
  virtual ~Host() = default;
  virtual int MsgBox(const std::string& prompt, int buttons, const std::string& title) = 0;
  // The chosen path, or nothing when the player cancels.
  virtual std::optional<std::string> ShowOpen(const OpenFileRequest& request) = 0;
  // Shows the loaded window modally and returns once it has been unloaded.
  virtual void RunModal(Form& form) = 0;
};

Host& CurrentHost();
// nullptr puts the real host back.
void SetHost(Host* host);

// Splits "Bitmap|*.bmp|JPEG|*.jpg" into its choices.
std::vector<FileFilter> ParseFilter(const std::string& filter);

// The open-file dialog. Cancel leaves FileName as it was.
class CommonDialog {
 public:
  std::string DialogTitle;
  std::string Filter;
  int FilterIndex = 1;
  std::string FileName;
  void ShowOpen();
};

}  // namespace rt
