// Tavro Puzzle: the main window is the start-up object; everything else follows from its load.
#include <cstdio>
#include <string>

#include "build.h"
#include "picture/kept.h"
#include "runtime/app.h"
#include "runtime/basic.h"
#include "runtime/picture.h"
#include "ui/about/frmAbout.h"
#include "ui/main/frmPicturePuzzle.h"

// Settles translations, command line and display before it builds the application and its forms,
// so an early exit leaves none of them behind.
int main(int argc, char** argv) {
  // Comes before info, whose description is translated as it is built.
  rt::UseTranslations(TranslationFile);
  const rt::ProgramInfo info{
      "Tavro Puzzle", "tavro-puzzle", TavroVersion,
      rt::Tr("main",
             "A 4 x 4 sliding picture puzzle: put fifteen tiles back in order, with "
             "numbers or the pieces of your own picture."),
      "org.tavropuzzle.TavroPuzzle"};
  // A status, even 0, ends the run before the display check.
  if (auto status = rt::Application::HandleCommandLine(argc, argv, info)) return *status;
  std::string why;
  if (!rt::Application::DisplayAvailable(why)) {
    std::fprintf(stderr, "tavro-puzzle: %s\n", why.c_str());
    return 1;
  }
  rt::Application app(argc, argv, info);
  rt::UsePictureDecoder(PictureDecoder());
  // Declared before main, which takes it by reference: locals are destroyed in reverse, so it
  // outlives main.
  frmAbout about;
  frmPicturePuzzle main(about);
  return app.Run(main);
}
