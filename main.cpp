// Tavro Puzzle: the main window is the start-up object; everything else follows from its load.
#include <cstdio>
#include <string>

#include "runtime/app.h"
#include "ui/about/frmAbout.h"
#include "ui/main/frmPicturePuzzle.h"

int main(int argc, char** argv) {
  std::string why;
  if (!rt::Application::DisplayAvailable(why)) {
    std::fprintf(stderr, "tavro-puzzle: %s\n", why.c_str());
    return 1;
  }
  rt::Application app(argc, argv);
  frmAbout about;
  frmPicturePuzzle main(about);
  return app.Run(main);
}
