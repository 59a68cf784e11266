// The application object: one look on every desktop, and the end of the program.
#include "runtime/app.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QImageReader>
#include <QSemaphore>
#include <QStyleFactory>
#include <QThreadPool>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>

#include "runtime/detail.h"
#include "runtime/forms.h"
#include "runtime/picture.h"

namespace rt {

namespace {

// True when the local X server DISPLAY names takes connections: XWayland under a Wayland
// session. A display on another host counts as reachable; Qt says so if it is not.
bool XServerReachable(std::string_view display) {
  if (display.empty()) return false;
  if (display.front() != ':') return true;
  const std::string number(display.substr(1, display.find('.') - 1));
  if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) return true;
  const std::string path = "/tmp/.X11-unix/X" + number;
  // XWayland listens on the abstract socket too, which works inside sandboxes without /tmp.
  for (bool abstract : {true, false}) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + (abstract ? 1 : 0), path.c_str(), path.size());
    const socklen_t length =
        static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + (abstract ? 1 : 0));
    const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), length) == 0;
    ::close(fd);
    if (connected) return true;
  }
  return false;
}

// A Wayland compositor does not let a client place its windows, and the game places them;
// when the player has not chosen a platform and XWayland is there, run on it.
void ChoosePlatform() {
  const char* chosen = std::getenv("QT_QPA_PLATFORM");
  if (chosen && *chosen) return;
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const char* display = std::getenv("DISPLAY");
  if (wayland && *wayland && display && XServerReachable(display))
    setenv("QT_QPA_PLATFORM", "xcb", 1);
}

// True when a compositor listens where WAYLAND_DISPLAY points: a name in XDG_RUNTIME_DIR, or a
// path of its own.
bool WaylandReachable() {
  const char* name = std::getenv("WAYLAND_DISPLAY");
  if (!name || !*name) return false;
  std::string path = name;
  if (path.front() != '/') {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime) return false;
    path = std::string(runtime) + "/" + path;
  }
  sockaddr_un address{};
  if (path.size() >= sizeof address.sun_path) return false;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size());
  const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return connected;
}

// Qt's raster painting and image conversion split large jobs over the global thread pool and
// wait for the parts; a pool thread that cannot be created (under a tight address-space limit)
// takes its part with it, and the wait never ends. One pool thread, started while there is
// room and kept for good, runs every part: the pool never creates another. A thread that
// cannot start even now is said at once, rather than a freeze later.
bool KeepOnePoolThread() {
  QThreadPool* pool = QThreadPool::globalInstance();
  pool->setMaxThreadCount(1);
  pool->setExpiryTimeout(-1);
  auto started = std::make_shared<QSemaphore>();
  pool->start([started] { started->release(); });
  return started->tryAcquire(1, 10000);
}

}  // namespace

struct Application::Impl {
  QApplication app;
  Impl(int& argc, char** argv) : app(argc, argv) {}
};

Application::Application(int& argc, char** argv, const ProgramInfo& info)
    : impl_((ChoosePlatform(), std::make_unique<Impl>(argc, argv))) {
  if (!info.command.empty()) {
    QApplication::setApplicationName(QString::fromStdString(info.command));
    QApplication::setApplicationVersion(QString::fromStdString(info.version));
    // Lets the desktop match the windows to the desktop entry, its name and its icon.
    QGuiApplication::setDesktopFileName(QString::fromStdString(info.desktopId));
  }
  if (!KeepOnePoolThread()) {
    std::fprintf(stderr, "%s: cannot start a thread\n",
                 qPrintable(QCoreApplication::applicationName()));
    std::exit(1);
  }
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

std::optional<int> Application::HandleCommandLine(int argc, char** argv, const ProgramInfo& info) {
  // A core application is enough to read the arguments, and needs no display.
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  // Qt's own options, which the toolkit reads later, as "-platform xcb"; listed by --help-all.
  auto makeParser = [&info](QCommandLineParser& parser, bool listQt) {
    parser.setApplicationDescription(QString::fromStdString(info.description));
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const std::pair<const char*, const char*> qtOptions[] = {
        {"platform", "Qt: the platform to run on (xcb, wayland)"},
        {"display", "Qt: the X display to open the windows on"},
        {"style", "Qt: the widget style"},
        {"qwindowgeometry", "Qt: the first window's geometry"},
        {"qwindowtitle", "Qt: the first window's title"}};
    for (const auto& [name, description] : qtOptions) {
      QCommandLineOption qtOption(QString::fromLatin1(name), QString::fromLatin1(description),
                                  QStringLiteral("value"));
      if (!listQt) qtOption.setFlags(QCommandLineOption::HiddenFromHelp);
      parser.addOption(qtOption);
    }
  };
  QCommandLineParser parser;
  makeParser(parser, false);
  const QCommandLineOption help = parser.addHelpOption();
  const QCommandLineOption version = parser.addVersionOption();
  const QString command = QString::fromStdString(info.command);
  auto refuse = [&](const QString& what) {
    std::fprintf(stderr, "%s: %s (see '%s --help')\n", qPrintable(command), qPrintable(what),
                 qPrintable(command));
    return 2;
  };
  if (!parser.parse(arguments)) {
    QString error = parser.errorText();
    if (error.endsWith(QLatin1Char('.'))) error.chop(1);
    return refuse(error);
  }
  if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
    QCommandLineParser all;
    makeParser(all, true);
    all.addHelpOption();
    all.addVersionOption();
    // helpText names the program from the running application, which is not there yet.
    QString text = (parser.isSet(help) ? parser : all).helpText();
    const qsizetype usage = text.indexOf(QLatin1Char('\n'));
    text.replace(0, usage, QStringLiteral("Usage: %1 [options]").arg(command));
    std::fputs(qPrintable(text), stdout);
    return 0;
  }
  if (parser.isSet(version)) {
    std::printf("%s %s\n", info.name.c_str(), info.version.c_str());
    return 0;
  }
  // The platform the player named wins over the environment, for the display check too.
  if (parser.isSet(QStringLiteral("platform")))
    setenv("QT_QPA_PLATFORM", qPrintable(parser.value(QStringLiteral("platform"))), 1);
  if (parser.isSet(QStringLiteral("display")))
    setenv("DISPLAY", qPrintable(parser.value(QStringLiteral("display"))), 1);
  if (!parser.positionalArguments().isEmpty())
    return refuse(
        QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().first()));
  return std::nullopt;
}

bool Application::DisplayAvailable(std::string& why) {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  const std::string p = platform ? platform : "";
  if (!p.empty() && p.rfind("xcb", 0) != 0 && p.rfind("wayland", 0) != 0) return true;
  // Qt ends the program with an abort when the display it is given does not answer, so the
  // check connects, as Qt would, instead of trusting the variables.
  const char* display = std::getenv("DISPLAY");
  const bool x = display && XServerReachable(display);
  const bool wayland = WaylandReachable();
  if (p.rfind("xcb", 0) == 0 ? x : p.rfind("wayland", 0) == 0 ? wayland : x || wayland) {
    // Qt would try X first and abort when only a compositor is there.
    if (p.empty() && !x) setenv("QT_QPA_PLATFORM", "wayland", 1);
    return true;
  }
  const char* waylandName = std::getenv("WAYLAND_DISPLAY");
  const bool named = (display && *display) || (waylandName && *waylandName);
  why = named ? "the desktop session's display does not answer; start it from your desktop's "
                "menu, or from a terminal within your desktop session"
              : "there is no desktop session to open a window in; start it from your desktop's "
                "menu, or from a terminal within your desktop session";
  return false;
}

}  // namespace rt
