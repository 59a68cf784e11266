/*
 * Runs a helper process that owns an X display and finds windows on it by title. The constructor
 * blocks until the helper prints the display's name, which Environment then hands to child
 * programs such as xdotool. Closing the helper's input ends it, so the display lasts as long as
 * the object.
 */
#include "tests/support/x_display.h"

#include <QRegularExpression>
#include <QStringList>

#include <thread>

using namespace std::chrono_literals;

// The last check after the loop means the condition is asked at least once, even with a limit of
// zero. A slow condition can overrun the limit.
bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (condition()) return true;
    std::this_thread::sleep_for(50ms);
  }
  return condition();
}

XDisplay::XDisplay(bool withWindowManager) {
  server_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  QStringList args;
  if (withWindowManager) args << "--window-manager";
  server_.start(TAVRO_X_SERVER, args);
  // The helper gives up on a server or window manager that is not up in thirty seconds each,
  // and says so.
  if (!server_.waitForStarted(30000)) return;
  // The wait outlasts the helper's two limits of thirty seconds, so it can report first. If it
  // ends or stays silent, the loop stops and the name stays empty.
  while (!server_.canReadLine() && server_.waitForReadyRead(90000)) {
  }
  name_ = QString::fromLatin1(server_.readLine()).trimmed();
}

XDisplay::~XDisplay() {
  if (server_.state() == QProcess::NotRunning) return;
  server_.closeWriteChannel();
  if (!server_.waitForFinished(10000)) {
    server_.kill();
    server_.waitForFinished();
  }
}

QProcessEnvironment XDisplay::Environment() const {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("DISPLAY", name_);
  return env;
}

QString XDisplay::FindWindow(const QString& title, std::chrono::milliseconds limit) const {
  QString id;
  WaitFor(
      [&] {
        QProcess search;
        search.setProcessEnvironment(Environment());
        search.start("xdotool",
                     {"search", "--name", "^" + QRegularExpression::escape(title) + "$"});
        search.waitForFinished(10000);
        // Several windows may match, one id to a line; the first is taken.
        id = QString::fromLocal8Bit(search.readAllStandardOutput()).section('\n', 0, 0).trimmed();
        return !id.isEmpty();
      },
      limit);
  return id;
}
