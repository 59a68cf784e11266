// Launch to the first painted window, side by side: each program started in turn, the X
// server's framebuffer read every quarter millisecond until its window's colour shows there.
//
//   launch_bench ROUNDS [--rss] CANDIDATE...
//   CANDIDATE = "NAME X,Y,RRGGBB[+X,Y,RRGGBB] PROGRAM [ARGUMENTS]"
//
// The candidates whose names begin with "bare" are yardsticks: every other's time is divided by
// each of theirs in the same round, and the rounds rotate the order so that none always goes
// first. With --rss, the
// resident memory is read a second after the last point given has its colour (the window a
// player sees once the program has started).
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/x_pixels.h"

extern char** environ;

namespace {

using xpixels::Clock;

const char* const Me = "launch_bench";

struct Point {
  int x = 0, y = 0;
  unsigned rgb = 0;
};

struct Candidate {
  std::string name;
  std::vector<Point> points;  // the first painted window's, then optionally the started one's
  std::vector<std::string> argv;
  std::vector<double> ms;
  std::vector<double> rssMiB;
};

[[noreturn]] void Fail(const std::string& why) { xpixels::Fail(Me, why); }

Point ParsePoint(const std::string& text) {
  Point p;
  char colour[7] = {};
  if (std::sscanf(text.c_str(), "%d,%d,%6[0-9a-fA-F]", &p.x, &p.y, colour) != 3)
    Fail("not a point X,Y,RRGGBB: " + text);
  p.rgb = unsigned(std::strtoul(colour, nullptr, 16));
  return p;
}

Candidate ParseCandidate(const std::string& text) {
  std::istringstream in(text);
  Candidate c;
  std::string points, word;
  if (!(in >> c.name >> points)) Fail("not a candidate: " + text);
  for (size_t from = 0;;) {
    const size_t plus = points.find('+', from);
    c.points.push_back(ParsePoint(points.substr(from, plus - from)));
    if (plus == std::string::npos) break;
    from = plus + 1;
  }
  while (in >> word) c.argv.push_back(word);
  if (c.argv.empty()) Fail("no program in: " + text);
  return c;
}

bool WaitFor(const xpixels::Screen& s, const Point& p, bool want, int seconds) {
  return xpixels::WaitFor(s, p.x, p.y, p.rgb, want, std::chrono::seconds(seconds));
}

double ResidentMiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
  return 0;
}

void RunOnce(const xpixels::Screen& x, Candidate& c, bool rss, bool record) {
  if (!WaitFor(x, c.points.front(), false, 10))
    Fail("the screen already shows " + c.name + "'s colour");
  std::vector<char*> argv;
  for (std::string& a : c.argv) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid;
  const auto start = Clock::now();
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
    Fail("cannot start " + c.argv.front());
  if (!WaitFor(x, c.points.front(), true, 30)) Fail(c.name + " painted nothing in time");
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  double mib = 0;
  if (rss) {
    for (size_t i = 1; i < c.points.size(); ++i)
      if (!WaitFor(x, c.points[i], true, 30)) Fail(c.name + " did not finish starting");
    std::this_thread::sleep_for(std::chrono::seconds(1));
    mib = ResidentMiB(pid);
  }
  ::kill(pid, SIGTERM);
  while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
  if (record) {
    c.ms.push_back(ms);
    if (rss) c.rssMiB.push_back(mib);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) Fail("usage: launch_bench ROUNDS [--rss] CANDIDATE...");
  const int rounds = std::atoi(argv[1]);
  int first = 2;
  const bool rss = std::strcmp(argv[first], "--rss") == 0;
  if (rss) ++first;
  std::vector<Candidate> all;
  for (int i = first; i < argc; ++i) all.push_back(ParseCandidate(argv[i]));
  if (rounds < 1 || all.size() < 2) Fail("need a number of rounds and two candidates");

  const xpixels::Screen x = xpixels::Open(Me);

  // One untimed round: the programs' files in the page cache, as for a player's second start.
  for (Candidate& c : all) RunOnce(x, c, rss, false);
  for (int r = 0; r < rounds; ++r) {
    for (size_t k = 0; k < all.size(); ++k) RunOnce(x, all[(r + k) % all.size()], rss, true);
    std::printf("round %2d:", r + 1);
    for (Candidate& c : all) {
      std::printf("  %s %.1f ms", c.name.c_str(), c.ms.back());
      if (rss) std::printf(" %.1f MiB", c.rssMiB.back());
    }
    std::printf("\n");
    std::fflush(stdout);
  }
  auto yardstick = [](const Candidate& c) { return c.name.rfind("bare", 0) == 0; };
  for (Candidate& c : all) {
    std::printf("%s:\n", c.name.c_str());
    xpixels::Print("launch", " ms", c.ms);
    if (rss) xpixels::Print("resident", " MiB", c.rssMiB);
    if (yardstick(c)) continue;
    for (const Candidate& y : all) {
      if (!yardstick(y)) continue;
      std::vector<double> launch, resident;
      for (size_t i = 0; i < c.ms.size(); ++i) launch.push_back(c.ms[i] / y.ms[i]);
      xpixels::Print("launch / " + y.name, "", launch);
      if (!rss) continue;
      for (size_t i = 0; i < c.rssMiB.size(); ++i) resident.push_back(c.rssMiB[i] / y.rssMiB[i]);
      xpixels::Print("resident / " + y.name, "", resident);
    }
  }
  xcb_disconnect(x.x);
  return 0;
}
