// The application object: one look on every desktop, and the end of the program.
#include "runtime/app.h"

#include <QApplication>
#include <QImageReader>
#include <QStyleFactory>

#include <cstdlib>

#include "runtime/detail.h"
#include "runtime/forms.h"
#include "runtime/picture.h"

namespace rt {

struct Application::Impl {
  QApplication app;
  Impl(int& argc, char** argv) : app(argc, argv) {}
};

Application::Application(int& argc, char** argv) : impl_(std::make_unique<Impl>(argc, argv)) {
  QApplication::setStyle(QStyleFactory::create("Fusion"));
  // The program decides when it ends: when its last window is unloaded.
  QApplication::setQuitOnLastWindowClosed(false);
  // Qt's readers allocate up to the game's own picture-size limit at 32 bits a pixel, and
  // refuse a file whose header claims more.
  QImageReader::setAllocationLimit(int(MaxPicturePixels * 4 >> 20));
  rt::Font base;
  QApplication::setFont(detail::ToQFont(base));
}

Application::~Application() { detail::SetLastUnloadHandler(nullptr); }

int Application::Run(Form& startup) {
  bool ended = false;
  detail::SetLastUnloadHandler([&ended] {
    ended = true;
    QCoreApplication::exit(0);
  });
  startup.Load();
  if (ended || !startup.IsLoaded()) return 0;
  startup.Show();
  return QApplication::exec();
}

bool Application::DisplayAvailable(std::string& why) {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  const std::string p = platform ? platform : "";
  if (!p.empty() && p.rfind("xcb", 0) != 0 && p.rfind("wayland", 0) != 0) return true;
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if ((display && *display) || (wayland && *wayland)) return true;
  why = "no display to open a window on: DISPLAY is not set (run it on a desktop, or set "
        "QT_QPA_PLATFORM=offscreen)";
  return false;
}

}  // namespace rt
