// Input to changed pixels in the real program, side by side: an arrow key, and the release of a
// drag onto the gap, each timed from the input given (through xdotool, which stays running and
// takes one line at a time) to the gap's centre on the screen showing a tile.
//
//   input_bench ROUNDS MOVES NAME=PROGRAM...
//
// Each round starts every program in turn, in another order each round, starts a game in it and
// makes MOVES key moves and MOVES drags, one tile back and forth; the round's figure for each is
// the median of its moves. The first program is the yardstick the others are divided by, round
// by round. The window is where the program puts it on a screen of 1024 x 768 without a window
// manager, as bench/input.sh starts it.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "bench/x_pixels.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;
using xpixels::Clock;

const char* const Me = "input_bench";
constexpr unsigned Gap = 0xC0C0C0;         // the empty holder's light grey
constexpr unsigned Started = 0xFFFFC0;     // the main window's light yellow
constexpr int MainX = 510, MainY = 380;    // between the board and the preview
constexpr int StartX = 346, StartY = 495;  // Start New Game
// The board's sixteen cells, 50 pixels apart.
int CellX(int i) { return 324 + 50 * (i % 4); }
int CellY(int i) { return 303 + 50 * (i / 4); }

struct Candidate {
  std::string name, program;
  std::vector<double> key, drag;        // the round's medians, ms
  std::vector<double> keyAll, dragAll;  // every move, ms
};

double Ms(Clock::time_point since) {
  return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

int FindGap(const xpixels::Screen& s) {
  for (int i = 0; i < 16; ++i)
    if (xpixels::PixelAt(s, CellX(i), CellY(i)) == Gap) return i;
  return -1;
}

void Say(FILE* xdotool, const std::string& line) {
  std::fputs((line + "\n").c_str(), xdotool);
  std::fflush(xdotool);
}

void Block(const xpixels::Screen& s, Candidate& c, int moves) {
  char* argv[] = {c.program.data(), nullptr};
  pid_t pid;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ) != 0)
    xpixels::Fail(Me, "cannot start " + c.program);
  if (!xpixels::WaitFor(s, MainX, MainY, Started, true, 30s))
    xpixels::Fail(Me, c.name + ": the main window never showed");
  FILE* xdotool = popen("xdotool -", "w");
  if (!xdotool) xpixels::Fail(Me, "cannot start xdotool");
  Say(xdotool, "search --sync --onlyvisible --name '^Tavro Puzzle$' windowfocus --sync");
  Say(xdotool, "mousemove " + std::to_string(StartX) + " " + std::to_string(StartY) + " click 1");
  std::this_thread::sleep_for(1500ms);  // the deal drawn; not timed
  int gap = FindGap(s);
  if (gap < 0) xpixels::Fail(Me, c.name + ": no gap on the board");
  // The first arrow that moves a tile, and its opposite, which moves it back.
  const char* keys[][2] = {{"Right", "Left"}, {"Left", "Right"}, {"Down", "Up"}, {"Up", "Down"}};
  const char* back = nullptr;
  for (auto& k : keys) {
    Say(xdotool, std::string("key ") + k[0]);
    if (xpixels::WaitFor(s, CellX(gap), CellY(gap), Gap, false, 1000ms)) {
      back = k[1];
      break;
    }
  }
  if (!back) xpixels::Fail(Me, c.name + ": no arrow moved a tile");
  std::this_thread::sleep_for(100ms);
  int tile = gap;  // where the moved tile stands
  gap = FindGap(s);
  if (gap < 0) xpixels::Fail(Me, c.name + ": the gap went missing");
  std::vector<double> key, drag;
  for (int m = 0; m < moves; ++m) {
    // The key moves the tile back into the gap...
    std::this_thread::sleep_for(30ms);
    auto start = Clock::now();
    Say(xdotool, std::string("key ") + back);
    if (!xpixels::WaitFor(s, CellX(gap), CellY(gap), Gap, false, 2000ms))
      xpixels::Fail(Me, c.name + ": the key moved nothing");
    key.push_back(Ms(start));
    std::swap(tile, gap);
    // ...and a drag takes it to where it was: pressed, over the gap, released.
    std::this_thread::sleep_for(30ms);
    Say(xdotool, "mousemove " + std::to_string(CellX(tile)) + " " + std::to_string(CellY(tile)) +
                     " mousedown 1");
    std::this_thread::sleep_for(30ms);
    Say(xdotool, "mousemove " + std::to_string(CellX(gap) + 3) + " " + std::to_string(CellY(gap)));
    std::this_thread::sleep_for(60ms);
    if (xpixels::PixelAt(s, CellX(gap), CellY(gap)) != Gap)
      xpixels::Fail(Me, c.name + ": the gap changed before the drop");
    start = Clock::now();
    Say(xdotool, "mouseup 1");
    if (!xpixels::WaitFor(s, CellX(gap), CellY(gap), Gap, false, 2000ms))
      xpixels::Fail(Me, c.name + ": the drop moved nothing");
    drag.push_back(Ms(start));
    std::swap(tile, gap);
  }
  pclose(xdotool);
  ::kill(pid, SIGTERM);
  while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
  c.key.push_back(xpixels::Quantile(key, 0.5));
  c.drag.push_back(xpixels::Quantile(drag, 0.5));
  c.keyAll.insert(c.keyAll.end(), key.begin(), key.end());
  c.dragAll.insert(c.dragAll.end(), drag.begin(), drag.end());
  if (!xpixels::WaitFor(s, MainX, MainY, Started, false, 10s))
    xpixels::Fail(Me, c.name + ": the window stayed");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) xpixels::Fail(Me, "usage: input_bench ROUNDS MOVES NAME=PROGRAM NAME=PROGRAM...");
  const int rounds = std::atoi(argv[1]), moves = std::atoi(argv[2]);
  std::vector<Candidate> all;
  for (int i = 3; i < argc; ++i) {
    const std::string arg = argv[i];
    const size_t eq = arg.find('=');
    if (eq == std::string::npos) xpixels::Fail(Me, "not NAME=PROGRAM: " + arg);
    all.push_back({arg.substr(0, eq), arg.substr(eq + 1), {}, {}, {}, {}});
  }
  if (rounds < 1 || moves < 1) xpixels::Fail(Me, "need rounds and moves");
  const xpixels::Screen s = xpixels::Open(Me);
  for (int r = 0; r < rounds; ++r) {
    for (size_t k = 0; k < all.size(); ++k) Block(s, all[(r + k) % all.size()], moves);
    std::printf("round %2d:", r + 1);
    for (const Candidate& c : all)
      std::printf("  %s key %.2f ms drag %.2f ms", c.name.c_str(), c.key.back(), c.drag.back());
    std::printf("\n");
    std::fflush(stdout);
  }
  for (const Candidate& c : all) {
    std::printf("%s:\n", c.name.c_str());
    xpixels::Print("key, every move", " ms", c.keyAll);
    xpixels::Print("drag, every move", " ms", c.dragAll);
    if (&c == &all.front()) continue;
    std::vector<double> key, drag;
    for (size_t i = 0; i < c.key.size(); ++i) {
      key.push_back(c.key[i] / all.front().key[i]);
      drag.push_back(c.drag[i] / all.front().drag[i]);
    }
    xpixels::Print("key / " + all.front().name, "", key);
    xpixels::Print("drag / " + all.front().name, "", drag);
  }
  xcb_disconnect(s.x);
  return 0;
}
