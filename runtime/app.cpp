// The application object: one look on every desktop, and the end of the program.
#include "runtime/app.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QIconEngine>
#include <QImageReader>
#include <QPointer>
#include <QProxyStyle>
#include <QSemaphore>
#include <QStyleFactory>
#include <QThreadPool>

#include <QTimer>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <malloc.h>
#include <memory>
#include <poll.h>
#include <signal.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>
#include <xcb/xcb.h>

#include "runtime/basic.h"
#include "runtime/forms.h"
#include "runtime/internal/detail.h"
#include "runtime/picture.h"

namespace rt {

namespace {

// How long the display has to answer: a stopped X server, or a stale socket that takes the
// connection and says nothing, would hold the start for ever.
constexpr int DisplayAnswerMs = 4000;

// True when the X server DISPLAY names lets the program in: the connection and its handshake,
// with the authorization Qt would present. A server that asks for a cookie the program does
// not have (under sudo or su from a desktop session) takes the connection and refuses the
// handshake, and Qt then aborts. libxcb waits for the handshake without a limit, so a child
// makes it and the program waits for the child's word, no longer than DisplayAnswerMs.
bool Handshake(const char* display) {
  int word[2];
  if (::pipe2(word, O_CLOEXEC) != 0) return false;
  std::fflush(stderr);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(word[0]);
    // libxcb writes a refusing server's reason to standard error; the player gets one line,
    // ours.
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null >= 0) ::dup2(null, STDERR_FILENO);
    xcb_connection_t* connection = xcb_connect(display, nullptr);
    const char ok = xcb_connection_has_error(connection) == 0 ? 1 : 0;
    xcb_disconnect(connection);
    if (::write(word[1], &ok, 1) != 1) ::_exit(1);
    ::_exit(0);
  }
  ::close(word[1]);
  if (child < 0) {
    // No process to spare: asked here, without a deadline; the threads Qt needs next will
    // not start either, and the program says so then.
    ::close(word[0]);
    xcb_connection_t* connection = xcb_connect(display, nullptr);
    const bool ok = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return ok;
  }
  char ok = 0;
  {
    pollfd p{word[0], POLLIN, 0};
    if (::poll(&p, 1, DisplayAnswerMs) != 1 || ::read(word[0], &ok, 1) != 1) ok = 0;
    ::kill(child, SIGKILL);
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  ::close(word[0]);
  return ok == 1;
}

// Asked twice at start-up, answered once for each display.
bool XServerReachable(const char* display) {
  if (!display || !*display) return false;
  static std::string asked;
  static bool answer = false;
  if (asked != display) {
    answer = Handshake(display);
    asked = display;
  }
  return answer;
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
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return false;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size());
  // A compositor that has stopped taking connections fills its queue; without blocking, the
  // connection is tried again until the display's time is up.
  bool connected = false;
  for (int waited = 0; waited < DisplayAnswerMs; waited += 50) {
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
      connected = true;
      break;
    }
    if (errno != EAGAIN && errno != EINTR) break;
    ::usleep(50 * 1000);
  }
  ::close(fd);
  return connected;
}

// The one line for every way the display fails the start: missing, silent, refusing, or gone.
std::string DisplayFailure() {
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const bool named = (display && *display) || (wayland && *wayland);
  return named ? Tr("Application",
                    "the desktop session's display does not answer or does not let the game in; "
                    "start it from your desktop's menu, or from a terminal within your desktop "
                    "session")
               : Tr("Application",
                    "there is no desktop session to open a window in; start it from your "
                    "desktop's menu, or from a terminal within your desktop session");
}

// While Qt starts its platform, its messages wait here: when the display fails it after the
// check (it closed, or it ended the handshake), Qt blames the installation over several lines
// and aborts; the player gets the one line and status 1 instead.
struct StartMessages {
  struct Held {
    QtMsgType type;
    QByteArray file, function, category;
    int line;
    QString text;
  };
  std::string command;
  QtMessageHandler previous = nullptr;
  std::vector<Held> held;
};
StartMessages* starting = nullptr;

// A thread Qt cannot start at start-up (its D-Bus connection's, its X event reader's) leaves
// it waiting for good on work the thread would have done: the program says so and ends.
bool ThreadFailed(QtMsgType type, const QString& text) {
  return (type == QtWarningMsg || type == QtCriticalMsg) &&
         text.startsWith(QLatin1String("QThread::start: Thread creation error"));
}
[[noreturn]] void CannotStartAThread() {
  std::fprintf(stderr, "%s: %s\n",
               qPrintable(QCoreApplication::applicationName().isEmpty()
                              ? QStringLiteral("tavro-puzzle")
                              : QCoreApplication::applicationName()),
               Tr("Application", "cannot start a thread").c_str());
  std::fflush(stderr);
  std::_Exit(1);
}

QtMessageHandler beforeWatch = nullptr;
void WatchStartMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (ThreadFailed(type, text)) CannotStartAThread();
  if (beforeWatch) beforeWatch(type, context, text);
}

void HoldStartMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (ThreadFailed(type, text)) {
    std::fprintf(stderr, "%s: %s\n", starting->command.c_str(),
                 Tr("Application", "cannot start a thread").c_str());
    std::fflush(stderr);
    std::_Exit(1);
  }
  if (type == QtFatalMsg) {
    std::fprintf(stderr, "%s: %s\n", starting->command.c_str(), DisplayFailure().c_str());
    std::fflush(stderr);
    std::_Exit(1);
  }
  starting->held.push_back(
      {type, context.file, context.function, context.category, context.line, text});
}

QApplication* StartQt(int& argc, char** argv, const std::string& command) {
  StartMessages messages;
  messages.command = command.empty()
                         ? QFileInfo(QString::fromLocal8Bit(argv[0])).fileName().toStdString()
                         : command;
  starting = &messages;
  messages.previous = qInstallMessageHandler(HoldStartMessage);
  QApplication* app = detail::NewApplication(argc, argv);
  qInstallMessageHandler(messages.previous);
  starting = nullptr;
  for (const auto& m : messages.held) {
    const QMessageLogContext context(m.file.constData(), m.line, m.function.constData(),
                                     m.category.constData());
    if (messages.previous) messages.previous(m.type, context, m.text);
  }
  return app;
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

// A style's icon, made when it is first drawn. The menu bar asks for its overflow button's as it
// is created, and Qt reads the files of such an icon by asking every image plugin (and so
// loading each, with the libraries behind it) whether the file is theirs: all that before the
// first window shows, for a button a fixed window's three menus never need.
class DeferredStyleIcon final : public QIconEngine {
 public:
  DeferredStyleIcon(QStyle* style, QStyle::StandardPixmap which) : style_(style), which_(which) {}
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return Real().pixmap(size, mode, state);
  }
  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    Real().paint(painter, rect, Qt::AlignCenter, mode, state);
  }
  QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                       qreal scale) override {
    return Real().pixmap(size, scale, mode, state);
  }
  QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return Real().actualSize(size, mode, state);
  }
  QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
    return Real().availableSizes(mode, state);
  }
  QIconEngine* clone() const override { return new DeferredStyleIcon(style_, which_); }

 private:
  const QIcon& Real() {
    if (!made_ && style_) real_ = style_->standardIcon(which_);
    made_ = true;
    return real_;
  }
  QPointer<QStyle> style_;
  QStyle::StandardPixmap which_;
  bool made_ = false;
  QIcon real_;
};

class DeferringIconsStyle final : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;
  QIcon standardIcon(StandardPixmap which, const QStyleOption* option,
                     const QWidget* widget) const override {
    if (option) return QProxyStyle::standardIcon(which, option, widget);
    return QIcon(new DeferredStyleIcon(baseStyle(), which));
  }
};

}  // namespace

struct Application::Impl {
  std::unique_ptr<QApplication> app;
  Impl(int& argc, char** argv, const std::string& command) : app(StartQt(argc, argv, command)) {}
};

Application::Application(int& argc, char** argv, const ProgramInfo& info)
    : impl_((ChoosePlatform(), std::make_unique<Impl>(argc, argv, info.command))) {
  if (!info.command.empty()) {
    QApplication::setApplicationName(QString::fromStdString(info.command));
    QApplication::setApplicationVersion(QString::fromStdString(info.version));
    // Lets the desktop match the windows to the desktop entry, its name and its icon.
    QGuiApplication::setDesktopFileName(QString::fromStdString(info.desktopId));
  }
  detail::InstallTranslations(*impl_->app);
  // Until the first window is up and the event loop runs.
  beforeWatch = qInstallMessageHandler(WatchStartMessage);
  if (!KeepOnePoolThread()) CannotStartAThread();
  QApplication::setStyle(new DeferringIconsStyle(QStyleFactory::create("Fusion")));
  // The program decides when it ends: when its last window is unloaded.
  QApplication::setQuitOnLastWindowClosed(false);
  // Qt's readers allocate up to the game's own picture-size limit at 32 bits a pixel, and
  // refuse a file whose header claims more.
  QImageReader::setAllocationLimit(int(MaxPicturePixels * 4 >> 20));
  // glibc serves a large buffer from its own mapping, but after the first is freed it raises
  // that threshold to the freed size and keeps every later picture's pixels in the heap, where
  // freed they stay with the process: 16 MB more after a few loads. A fixed threshold sends
  // every picture-sized buffer to the system and back.
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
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
  QTimer::singleShot(0, [] { qInstallMessageHandler(beforeWatch); });
  return QApplication::exec();
}

std::optional<int> Application::HandleCommandLine(int argc, char** argv, const ProgramInfo& info) {
  // Started from the menu: nothing to read, and no application object to make and end before
  // the real one, with the translations loaded twice.
  if (argc <= 1) {
    detail::SetCommand(std::string());
    return std::nullopt;
  }
  // A core application for as long as the arguments are read: it needs no display, and Qt's
  // own texts of the command line come through it in the player's language. It is given no
  // argument of the program's, so that it takes none away.
  int coreArgc = 1;
  char* coreArgv[] = {argv[0], nullptr};
  QCoreApplication core(coreArgc, coreArgv);
  detail::InstallTranslations(core);
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  // Qt's own options, which the toolkit reads later, as "-platform xcb"; listed by --help-all.
  auto makeParser = [&info](QCommandLineParser& parser, bool listQt) {
    parser.setApplicationDescription(QString::fromStdString(info.description));
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const std::pair<const char*, std::string> qtOptions[] = {
        {"platform", Tr("Application", "Qt: the platform to run on (xcb, wayland)")},
        {"display", Tr("Application", "Qt: the X display to open the windows on")},
        {"style", Tr("Application", "Qt: the widget style")},
        {"qwindowgeometry", Tr("Application", "Qt: the first window's geometry")},
        {"qwindowtitle", Tr("Application", "Qt: the first window's title")}};
    for (const auto& [name, description] : qtOptions) {
      QCommandLineOption qtOption(QString::fromLatin1(name), QString::fromStdString(description),
                                  QStringLiteral("value"));
      if (!listQt) qtOption.setFlags(QCommandLineOption::HiddenFromHelp);
      parser.addOption(qtOption);
    }
    const QString picture = QString::fromStdString(Tr("Application", "picture"));
    parser.addPositionalArgument(
        picture,
        QString::fromStdString(
            Tr("Application", "A picture file to load and keep, as Load Picture would")),
        QLatin1Char('[') + picture + QLatin1Char(']'));
  };
  QCommandLineParser parser;
  makeParser(parser, false);
  const QCommandLineOption help = parser.addHelpOption();
  const QCommandLineOption version = parser.addVersionOption();
  const QString command = QString::fromStdString(info.command);
  auto refuse = [&](const QString& what) {
    std::fprintf(stderr, "%s\n",
                 Arg(Tr("Application", "%1: %2 (see '%1 --help')"),
                     {command.toStdString(), what.toStdString()})
                     .c_str());
    return 2;
  };
  const std::string usage = Arg(Tr("Application", "Usage: %1 [options] [picture]"), {info.command});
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
    // helpText names the program from the running application, which is not this one.
    QString text = (parser.isSet(help) ? parser : all).helpText();
    const qsizetype usageEnd = text.indexOf(QLatin1Char('\n'));
    text.replace(0, usageEnd, QString::fromStdString(usage));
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
  const QStringList files = parser.positionalArguments();
  if (files.size() > 1) {
    std::fprintf(
        stderr, "%s\n",
        Arg(Tr("Application", "%1: one picture at most (%2)"), {info.command, usage}).c_str());
    return 2;
  }
  detail::SetCommand(files.isEmpty() ? std::string() : files.first().toStdString());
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
  why = DisplayFailure();
  return false;
}

}  // namespace rt
