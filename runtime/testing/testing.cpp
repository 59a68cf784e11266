// The clock, random sequence and program folder of tests, set through the runtime's seams.
#include "runtime/testing/testing.h"

#include <algorithm>
#include <deque>
#include <functional>
#include <utility>

#include "runtime/app.h"
#include "runtime/internal/detail.h"
#include "runtime/internal/seams.h"

namespace rt::testing {

namespace {

// Stands in for the runtime's clock and random sequence through function pointers in TestSeams.
// With the manual clock in use, an armed timer lands in a list instead of starting its Qt timer,
// and AdvanceClock fires it from there. The state sits in function-local statics, so it exists
// even when first used during static initialisation.
struct ManualClock {
  double startDays = 0;
  long long nowMs = 0;
  // The timers counting, each once, in the order they were armed, with when each is due.
  std::vector<std::pair<Timer*, long long>> scheduled;
};
ManualClock& Manual() {
  static ManualClock clock;
  return clock;
}

void Disarm(Timer& timer) {
  auto& list = Manual().scheduled;
  list.erase(std::remove_if(list.begin(), list.end(), [&](auto& e) { return e.first == &timer; }),
             list.end());
}

// Arming again replaces the old entry and counts from the present: 200 ms armed at 500 is due at
// 700.
void Arm(Timer& timer, int intervalMs) {
  Disarm(timer);
  Manual().scheduled.emplace_back(&timer, Manual().nowMs + intervalMs);
}

double ManualNow() { return Manual().startDays + Manual().nowMs / 86400000.0; }

struct QueuedRnd {
  std::deque<double> queued;
  long long calls = 0;
};
QueuedRnd& Queued() {
  static QueuedRnd queue;
  return queue;
}

// The call is counted even when nothing is queued; false then leaves value untouched.
bool NextRnd(double& value) {
  auto& q = Queued();
  ++q.calls;
  if (q.queued.empty()) return false;
  value = q.queued.front();
  q.queued.pop_front();
  return true;
}

// Counting from the program's start, as the sequence does, in every program that uses these.
[[maybe_unused]] const bool counting = [] {
  detail::TestSeams().nextRnd = NextRnd;
  return true;
}();

}  // namespace

void UseManualClock(double start) {
  auto& seams = detail::TestSeams();
  seams.now = ManualNow;
  seams.arm = Arm;
  seams.disarm = Disarm;
  Manual().startDays = start;
  Manual().nowMs = 0;
}

// The list is emptied because, with the disarm seam gone, a timer destroyed later could no longer
// take itself out.
void UseRealClock() {
  auto& seams = detail::TestSeams();
  seams.now = nullptr;
  seams.arm = nullptr;
  seams.disarm = nullptr;
  Manual().scheduled.clear();
}

void AdvanceClock(int ms) {
  auto& clock = Manual();
  const long long end = clock.nowMs + ms;
  for (;;) {
    Timer* next = nullptr;
    // One past the end, so a tick due exactly at the end still fires. Advancing 250 from 0 with a
    // 100 ms timer fires at 100 and 200; 300 is not below 251. Of timers due together, the first
    // in the list wins.
    long long due = end + 1;
    for (const auto& [timer, at] : clock.scheduled)
      if (detail::FormAccess::State(*timer) && at < due) due = at, next = timer;
    if (!next) break;
    clock.nowMs = std::max(clock.nowMs, due);
    // The next due time is set before the tick runs, since the tick may disarm or re-arm timers
    // and so change the list.
    for (auto& [timer, at] : clock.scheduled)
      if (timer == next) at += detail::FormAccess::State(*next)->interval;
    detail::FormAccess::FireTimer(*next);
  }
  // A tick may itself have moved the clock on further (a test's nested advance).
  clock.nowMs = std::max(clock.nowMs, end);
}

void SetWallClockOffset(long long ms) { detail::TestSeams().wallClockOffsetMs = ms; }

void QueueRnd(std::vector<double> values) {
  Queued().queued.insert(Queued().queued.end(), values.begin(), values.end());
}

void ResetRnd() {
  Queued() = QueuedRnd{};
  detail::RestartRnd();
}

long long RndCalls() { return Queued().calls; }

void SetAppPath(std::string path) { detail::TestSeams().appPath = std::move(path); }

namespace {
// Captures the folder by value, as UseTranslations keeps the function after this call.
std::function<std::string(const std::string&)> FilesIn(const std::string& folder) {
  return [folder](const std::string& l) { return folder + "/tavro-puzzle_" + l + ".qm"; };
}
}  // namespace

// The file function goes in first, because SetLanguage looks the translation up through it.
bool UseLanguage(const std::string& language, const std::string& folder) {
  UseTranslations(FilesIn(folder));
  return detail::SetLanguage(language);
}

std::string ChosenLanguage(const std::map<std::string, std::string>& environment,
                           const std::string& folder) {
  return detail::ChooseLanguage(
      [&](const char* name) {
        const auto found = environment.find(name);
        return found == environment.end() ? std::string() : found->second;
      },
      FilesIn(folder));
}

void UsePointer() { detail::SetKeyboardInUse(false); }

void SetCommand(std::string file) { detail::SetCommand(std::move(file)); }

}  // namespace rt::testing
