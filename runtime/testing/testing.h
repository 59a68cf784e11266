// For tests only: the run time's clock, random sequence and program folder, driven by hand.
#pragma once

#include <map>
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

}  // namespace rt::testing
