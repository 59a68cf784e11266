// What the picture benchmarks measure the game against, and where they keep their inputs.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QSaveFile>
#include <QString>

#include <chrono>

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
// a ratio are timed back to back in every iteration.
using BenchClock = std::chrono::steady_clock;
inline double Seconds(BenchClock::time_point from, BenchClock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}
