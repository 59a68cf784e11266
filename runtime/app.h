// The program's run: the toolkit's application object, the start-up window, the event loop.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace rt {

class Form;

// What the program tells the desktop and the command line about itself.
struct ProgramInfo {
  std::string name;         // "Tavro Puzzle"
  std::string command;      // "tavro-puzzle"
  std::string version;      // "major.minor", as --version prints it
  std::string description;  // one line for --help
  std::string desktopId;    // the desktop entry's name without ".desktop"
};

// Where the program's translation into a language ("de", "pt_BR") is, for Tr; called before the
// first Tr. The language is the player's, chosen as gettext chooses it (LANGUAGE, LC_ALL,
// LC_MESSAGES, LANG), and English when none of those is translated.
void UseTranslations(std::function<std::string(const std::string& language)> file);

class Application {
 public:
  Application(int& argc, char** argv, const ProgramInfo& info = {});
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // Loads the start-up window (its Form_Load runs), shows it, and runs until the last window
  // has been unloaded.
  int Run(Form& startup);

  // Answers --help and --version on standard output and refuses what it does not know with
  // one line on standard error; needs no display. Gives the exit status when the program ends
  // there, nothing when it goes on. One file may follow the options, which Command() gives.
  static std::optional<int> HandleCommandLine(int argc, char** argv, const ProgramInfo& info);

  // False, with the reason, when there is no display to open a window on.
  static bool DisplayAvailable(std::string& why);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace rt
