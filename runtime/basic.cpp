// Conversions, the random sequence, Format, App.Path, MsgBox.
#include "runtime/basic.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <random>

#include "runtime/host.h"
#include "runtime/internal/detail.h"
#include "runtime/internal/seams.h"

namespace rt {

double Val(std::string_view text) {
  size_t i = 0;
  auto blank = [&](size_t k) { return k < text.size() && (text[k] == ' ' || text[k] == '\t'); };
  while (blank(i)) ++i;
  const size_t start = i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  auto digits = [&] {
    const size_t from = i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
    return i - from;
  };
  size_t mantissa = digits();
  if (i < text.size() && text[i] == '.') {
    ++i;
    mantissa += digits();
  }
  if (mantissa == 0) return 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    size_t save = i++;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (digits() == 0) i = save;
  }
  std::string number(text.substr(start, i - start));
  if (!number.empty() && number[0] == '+') number.erase(0, 1);
  double value = 0;
  std::from_chars(number.data(), number.data() + number.size(), value);
  return value;
}

long long RoundHalfEven(double value) {
  // nearbyint rounds in the current mode, which is to nearest with ties to even.
  return static_cast<long long>(std::nearbyint(value));
}

short CInt(double value) {
  const long long r = RoundHalfEven(value);
  if (r < -32768 || r > 32767) throw Error(6, "Overflow");
  return static_cast<short>(r);
}

std::string Str(long long value) { return std::to_string(value); }

namespace {

// The default seed: the same fixed start in every run.
std::mt19937& Engine() {
  static std::mt19937 engine;
  return engine;
}

}  // namespace

double Rnd() {
  if (auto next = detail::TestSeams().nextRnd) {
    if (double v; next(v)) return v;
  }
  // 53 random bits from two draws, so every value in [0, 1) is as likely as its neighbours.
  const std::uint32_t a = Engine()() >> 5, b = Engine()() >> 6;
  return (a * 67108864.0 + b) / 9007199254740992.0;
}

std::string Format(double dateTime, std::string_view format) {
  // Milliseconds first, so a difference like 1:02:03 that comes out a hair short in floating
  // point still shows 1:02:03; then whole seconds, as a clock shows them.
  const double fraction = dateTime - std::floor(dateTime);
  long long ms = static_cast<long long>(std::llround(fraction * 86400000.0)) % 86400000;
  const long long secs = ms / 1000;
  const long long h = secs / 3600, m = secs / 60 % 60, s = secs % 60;
  std::string out;
  auto two = [&](long long v) {
    out += static_cast<char>('0' + v / 10);
    out += static_cast<char>('0' + v % 10);
  };
  for (size_t i = 0; i < format.size();) {
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(format[i])));
    size_t n = 1;
    while (i + n < format.size() && std::tolower(static_cast<unsigned char>(format[i + n])) == c)
      ++n;
    if (c == 'h' || c == 'm' || c == 's') {
      const long long v = c == 'h' ? h : c == 'm' ? m : s;
      if (n >= 2) two(v);
      else out += std::to_string(v);
    } else {
      out.append(format.substr(i, n));
    }
    i += n;
  }
  return out;
}

namespace App {
std::string Path() {
  if (const std::string& own = detail::TestSeams().appPath; !own.empty()) return own;
  // Before the application object, as when the first text is translated, the kernel says.
  std::string dir = QCoreApplication::instance()
                        ? QCoreApplication::applicationDirPath().toStdString()
                        : QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe")))
                              .absolutePath()
                              .toStdString();
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}
}  // namespace App

namespace {
std::string& CommandFile() {
  static std::string file;
  return file;
}
}  // namespace

std::string Command() { return CommandFile(); }

int MsgBox(const std::string& prompt, int buttons, const std::string& title) {
  return CurrentHost().MsgBox(prompt, buttons, title);
}

namespace detail {

Seams& TestSeams() {
  static Seams seams;
  return seams;
}

void RestartRnd() { Engine() = std::mt19937(); }

void SetCommand(std::string file) { CommandFile() = std::move(file); }

}  // namespace detail

}  // namespace rt
