// Conversions, the random sequence, the clock and its manual twin for tests, App.Path, MsgBox.
#include "runtime/basic.h"

#include <QCoreApplication>
#include <QDateTime>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cmath>
#include <deque>
#include <random>

#include "runtime/detail.h"
#include "runtime/host.h"
#include "runtime/testing.h"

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

struct RandomState {
  std::mt19937 engine;  // default seed: the same fixed start in every run
  std::deque<double> queued;
  long long calls = 0;
};
RandomState& Random() {
  static RandomState state;
  return state;
}

struct ManualClockState {
  bool on = false;
  double startDays = 0;
  long long nowMs = 0;
  std::vector<Timer*> scheduled;
};
ManualClockState& Manual() {
  static ManualClockState state;
  return state;
}

std::string overrideAppPath;
long long wallClockOffsetMs = 0;

// Local wall-clock time in milliseconds since 1 January 1970.
long long LocalWallClockMs() {
  const QDateTime now = QDateTime::currentDateTime();
  return now.toMSecsSinceEpoch() + now.offsetFromUtc() * 1000LL + wallClockOffsetMs;
}

}  // namespace

double Rnd() {
  auto& r = Random();
  ++r.calls;
  if (!r.queued.empty()) {
    const double v = r.queued.front();
    r.queued.pop_front();
    return v;
  }
  // 53 random bits from two draws, so every value in [0, 1) is as likely as its neighbours.
  const std::uint32_t a = r.engine() >> 5, b = r.engine() >> 6;
  return (a * 67108864.0 + b) / 9007199254740992.0;
}

double Now() {
  if (Manual().on) return Manual().startDays + Manual().nowMs / 86400000.0;
  // The wall clock is read once; from then on a monotonic clock moves it on, so differences
  // are elapsed time even when the player sets the clock or daylight-saving time changes.
  static const long long anchorMs = LocalWallClockMs();
  static const auto anchor = std::chrono::steady_clock::now();
  const auto elapsed = std::chrono::steady_clock::now() - anchor;
  const double localMs = static_cast<double>(
      anchorMs + std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
  // 25569 days lie between 30 December 1899 and 1 January 1970.
  return 25569.0 + localMs / 86400000.0;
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
    while (i + n < format.size() &&
           std::tolower(static_cast<unsigned char>(format[i + n])) == c)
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
  if (!overrideAppPath.empty()) return overrideAppPath;
  std::string dir = QCoreApplication::applicationDirPath().toStdString();
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}
}  // namespace App

int MsgBox(const std::string& prompt, int buttons, const std::string& title) {
  return CurrentHost().MsgBox(prompt, buttons, title);
}

namespace detail {

long long ManualNowMs() { return Manual().nowMs; }

void ScheduleManual(Timer& timer) {
  auto& list = Manual().scheduled;
  if (std::find(list.begin(), list.end(), &timer) == list.end()) list.push_back(&timer);
}

void UnscheduleManual(Timer& timer) {
  auto& list = Manual().scheduled;
  list.erase(std::remove(list.begin(), list.end(), &timer), list.end());
}

}  // namespace detail

namespace testing {

void UseManualClock(double start) {
  Manual().on = true;
  Manual().startDays = start;
  Manual().nowMs = 0;
}

void UseRealClock() {
  Manual().on = false;
  Manual().scheduled.clear();
}

bool ManualClock() { return Manual().on; }

void AdvanceClock(int ms) {
  auto& clock = Manual();
  const long long end = clock.nowMs + ms;
  for (;;) {
    Timer* next = nullptr;
    long long due = end + 1;
    for (Timer* t : clock.scheduled) {
      const detail::TimerImpl* s = detail::FormAccess::State(*t);
      if (s && s->dueMs < due) due = s->dueMs, next = t;
    }
    if (!next) break;
    clock.nowMs = std::max(clock.nowMs, due);
    detail::TimerImpl* s = detail::FormAccess::State(*next);
    s->dueMs += s->interval;
    detail::FormAccess::FireTimer(*next);
  }
  // A tick may itself have moved the clock on further (a test's nested advance).
  clock.nowMs = std::max(clock.nowMs, end);
}

void QueueRnd(std::vector<double> values) {
  Random().queued.insert(Random().queued.end(), values.begin(), values.end());
}

void ResetRnd() { Random() = RandomState{}; }

long long RndCalls() { return Random().calls; }

void SetAppPath(std::string path) { overrideAppPath = std::move(path); }

void SetWallClockOffset(long long ms) { wallClockOffsetMs = ms; }

}  // namespace testing

}  // namespace rt
