// For tests only: the run time's clock, random sequence, program folder and screen reader, driven
// by hand.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace rt::testing {

// From here on Now() and every timer follow AdvanceClock instead of the real clock.
void UseManualClock(double start);
void UseRealClock();
// Moves the manual clock on, firing each due timer tick in time order.
void AdvanceClock(int ms);
// Rnd returns these values first, then goes on with its sequence.
void QueueRnd(std::vector<double> values);
// Back to the fixed start of the sequence.
void ResetRnd();
// How many values Rnd has returned since the last reset.
long long RndCalls();
void SetAppPath(std::string path);
// Sets the wall clock the run time reads off the real one by ms, as a player setting the
// system clock or a change to daylight-saving time does.
void SetWallClockOffset(long long ms);

// Translates into the language from the .qm files in the folder, or into none for the empty
// text; false when the folder holds no translation into it.
bool UseLanguage(const std::string& language, const std::string& folder);
// The language the program would choose in that environment with the .qm files in the folder;
// empty for English.
std::string ChosenLanguage(const std::map<std::string, std::string>& environment,
                           const std::string& folder);
// As if the pointer had been pressed last: no control shows the keyboard's focus mark.
void UsePointer();
// As if the command line had named the file after its options.
void SetCommand(std::string file);

// Stands in for the screen readers on the accessibility bus while it lives: every key the window
// system sends is held until the test answers for it.
class FakeScreenReader {
 public:
  FakeScreenReader();
  ~FakeScreenReader();
  FakeScreenReader(const FakeScreenReader&) = delete;
  FakeScreenReader& operator=(const FakeScreenReader&) = delete;

  struct Key {
    bool press;
    int key;           // Qt's code
    std::string name;  // as the reader is told it: "Left", "s", "Alt_L" is ""
  };
  std::vector<Key> asked;
  // Answers for the n-th key asked (from 0): the reader took it, left it, or, with nothing,
  // gave no answer in time.
  void Answer(size_t n, std::optional<bool> taken);

 private:
  std::vector<std::function<void(std::optional<bool>)>> answers_;
};

}  // namespace rt::testing
