// The run time's functions: conversions, random numbers, date and time, App.Path, MsgBox.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace rt {

// The leading decimal number of a text (blanks skipped), else 0; the empty text reads 0.
double Val(std::string_view text);
// Floating value to whole number: to the nearest, a half to the even neighbour.
long long RoundHalfEven(double value);
// 16-bit conversion as CInt; raises Error 6 (overflow) outside -32768..32767.
short CInt(double value);
// Whole number as decimal text, no blank: "0" to "15".
std::string Str(long long value);

// Next value of one sequence in [0, 1), from the same fixed start in every run.
double Rnd();

// Date-time values: days since 30 December 1899, the time of day as the fraction.
// Now is the local date and time read when first asked, moved on by a monotonic clock, so a
// difference of two is the time elapsed between them.
double Now();
// Supports h, hh, m/mm (minutes after an hour), s, ss and literal ':' and '.'.
// Shows the time-of-day part only, so whole days drop out.
std::string Format(double dateTime, std::string_view format);

// The text in the player's language: its translation under the context (the window's name),
// else the text itself. Every text a player sees or hears goes through here, with both
// arguments written out as literals, so that lupdate finds it.
std::string Tr(const char* context, const char* text);
// The text with %1, %2, ... replaced by the values in order, as a translation may reorder them.
std::string Arg(std::string text, std::initializer_list<std::string> values);

// The file named on the command line, as a file manager's "Open With" names it; empty when none.
std::string Command();

namespace App {
// The program's folder, without a trailing separator.
std::string Path();
}  // namespace App

inline constexpr int vbOKOnly = 0;
inline constexpr int vbOK = 1;
int MsgBox(const std::string& prompt, int buttons, const std::string& title);

}  // namespace rt
