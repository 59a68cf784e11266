// The program's run: the toolkit's application object, the start-up window, the event loop.
#pragma once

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
  // there, nothing when it goes on.
  static std::optional<int> HandleCommandLine(int argc, char** argv, const ProgramInfo& info);

  // False, with the reason, when there is no display to open a window on.
  static bool DisplayAvailable(std::string& why);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace rt
