// What the picture benchmarks measure the game against, and where they keep their inputs.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QSaveFile>
#include <QString>

#include <chrono>
#include <functional>
#include <initializer_list>
#include <vector>

// Where the large photos are made once and found again by later runs.
inline QString BenchFolder() {
  static const QString dir = [] {
    const QString d = QDir::temp().filePath("tavro-bench");
    QDir().mkpath(d);
    return d;
  }();
  return dir;
}

// The same bytes as a kept bitmap, written the same safe way: the floor for a save.
inline void RawWrite(const QByteArray& bytes, const QString& path) {
  QSaveFile f(path);
  f.open(QIODevice::WriteOnly);
  f.write(bytes);
  f.commit();
}

// The goals are ratios and this machine's speed drifts from minute to minute, so the parts of
// a ratio are timed back to back in every iteration: each part run once, in turn, and the
// seconds each took.
inline std::vector<double> InTurn(std::initializer_list<std::function<void()>> parts) {
  using Clock = std::chrono::steady_clock;
  std::vector<double> seconds;
  for (const auto& part : parts) {
    const auto start = Clock::now();
    part();
    seconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
  }
  return seconds;
}
