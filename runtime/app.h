// The program's run: the toolkit's application object, the start-up window, the event loop.
#pragma once

#include <memory>
#include <string>

namespace rt {

class Form;

class Application {
 public:
  Application(int& argc, char** argv);
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // Loads the start-up window (its Form_Load runs), shows it, and runs until the last window
  // has been unloaded.
  int Run(Form& startup);

  // False, with the reason, when there is no display to open a window on.
  static bool DisplayAvailable(std::string& why);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace rt
