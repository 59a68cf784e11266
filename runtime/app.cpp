// The application object: one look on every desktop, and the end of the program.
#include "runtime/app.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QImageReader>
#include <QStyleFactory>

#include <cstdio>
#include <cstdlib>

#include "runtime/detail.h"
#include "runtime/forms.h"

namespace rt {

struct Application::Impl {
  QApplication app;
  Impl(int& argc, char** argv) : app(argc, argv) {}
};

Application::Application(int& argc, char** argv, const ProgramInfo& info)
    : impl_(std::make_unique<Impl>(argc, argv)) {
  if (!info.command.empty()) {
    QApplication::setApplicationName(QString::fromStdString(info.command));
    QApplication::setApplicationVersion(QString::fromStdString(info.version));
    // Lets the desktop match the windows to the desktop entry, its name and its icon.
    QGuiApplication::setDesktopFileName(QString::fromStdString(info.desktopId));
  }
  QApplication::setStyle(QStyleFactory::create("Fusion"));
  // The program decides when it ends: when its last window is unloaded.
  QApplication::setQuitOnLastWindowClosed(false);
  // Room for photos of a hundred megapixels, still refusing a file whose header claims a
  // picture far beyond any camera.
  QImageReader::setAllocationLimit(1024);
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
  QCommandLineParser parser;
  parser.setApplicationDescription(QString::fromStdString(info.description));
  // Qt's own options, which the toolkit reads later, as "-platform xcb".
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  for (const char* name : {"platform", "display", "style", "qwindowgeometry", "qwindowtitle"}) {
    QCommandLineOption qtOption(QString::fromLatin1(name), QString(), QStringLiteral("value"));
    qtOption.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(qtOption);
  }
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
    // helpText names the program from the running application, which is not there yet.
    QString text = parser.helpText();
    const qsizetype usage = text.indexOf(QLatin1Char('\n'));
    text.replace(0, usage, QStringLiteral("Usage: %1 [options]").arg(command));
    std::fputs(qPrintable(text), stdout);
    return 0;
  }
  if (parser.isSet(version)) {
    std::printf("%s %s\n", info.name.c_str(), info.version.c_str());
    return 0;
  }
  if (!parser.positionalArguments().isEmpty())
    return refuse(QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().first()));
  return std::nullopt;
}

bool Application::DisplayAvailable(std::string& why) {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  const std::string p = platform ? platform : "";
  if (!p.empty() && p.rfind("xcb", 0) != 0 && p.rfind("wayland", 0) != 0) return true;
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if ((display && *display) || (wayland && *wayland)) return true;
  why = "there is no desktop session to open a window in; start it from your desktop's menu, "
        "or from a terminal within your desktop session";
  return false;
}

}  // namespace rt
