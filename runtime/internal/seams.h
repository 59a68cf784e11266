// Inside the runtime: where a test may take over what varies from run to run. The program never
// sets these; the testing library (runtime/testing/) does, so no hook of a test ships with it.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace rt {
class Timer;
}

namespace rt::detail {

// A key as a screen reader is told of it.
struct KeyNotice {
  bool press;
  int key;  // Qt's code
  std::string name;
};

struct Seams {
  // Set together: Now in days, and every timer's count, in place of the real clock and Qt's
  // timers. Arm starts a fresh count of the interval; disarm is told when the count stops.
  double (*now)() = nullptr;
  void (*arm)(Timer& timer, int intervalMs) = nullptr;
  void (*disarm)(Timer& timer) = nullptr;
  // Asked at every Rnd: true, with a value to return instead of the sequence's next.
  bool (*nextRnd)(double& value) = nullptr;
  // Added to the wall clock that Now is read from, as a player setting the clock would.
  long long wallClockOffsetMs = 0;
  // Asked of every key the window system sends, in place of the screen readers on the
  // accessibility bus: answer whether one took the key, or nothing for no answer in time.
  void (*askScreenReader)(const KeyNotice& key,
                          std::function<void(std::optional<bool> taken)> answer) = nullptr;
  // The program's folder, unless empty.
  std::string appPath;
};
Seams& TestSeams();

// Takes the random sequence back to its fixed start.
void RestartRnd();

}  // namespace rt::detail
