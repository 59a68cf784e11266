// An X display for a C++ test, started by x-server.sh as the scripts start theirs: Xvfb on a
// number it picks itself, and openbox as well when asked. It goes with the object, and with the
// test process however that ends, since the helper ends when its standard input closes.
#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <chrono>
#include <functional>

// Asks until the condition holds or the time is up; the last answer.
bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit);

class XDisplay {
 public:
  // A display that does not come up leaves Name() empty; the helper's message is on the test's
  // standard error.
  explicit XDisplay(bool withWindowManager = false);
  ~XDisplay();
  XDisplay(const XDisplay&) = delete;
  XDisplay& operator=(const XDisplay&) = delete;

  // ":N", or empty.
  const QString& Name() const { return name_; }
  // The test's own environment, on this display.
  QProcessEnvironment Environment() const;
  // The first window of exactly that title, shown or not; empty when none came in time.
  QString FindWindow(const QString& title, std::chrono::milliseconds limit) const;

 private:
  QProcess server_;
  QString name_;
};
