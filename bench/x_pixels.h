// The screen as the player sees it, for the benchmarks that time a change on it: one pixel of
// the X server's framebuffer read at a time, and the summary of a series of figures.
#pragma once

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace xpixels {

using Clock = std::chrono::steady_clock;

[[noreturn]] inline void Fail(const char* program, const std::string& why) {
  std::fprintf(stderr, "%s: %s\n", program, why.c_str());
  std::exit(1);
}

struct Screen {
  xcb_connection_t* x = nullptr;
  xcb_window_t root = 0;
};

inline Screen Open(const char* program) {
  int number = 0;
  Screen s;
  s.x = xcb_connect(nullptr, &number);
  if (xcb_connection_has_error(s.x)) Fail(program, "cannot open the display");
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(s.x));
  for (int i = 0; i < number; ++i) xcb_screen_next(&it);
  s.root = it.data->root;
  return s;
}

// The colour at a point of the screen, as 0xRRGGBB.
inline unsigned PixelAt(const Screen& s, int x, int y) {
  xcb_get_image_reply_t* reply = xcb_get_image_reply(
      s.x, xcb_get_image(s.x, XCB_IMAGE_FORMAT_Z_PIXMAP, s.root, int16_t(x), int16_t(y), 1, 1, ~0u),
      nullptr);
  if (!reply) return 0xFFFFFFFFu;
  const uint8_t* d = xcb_get_image_data(reply);
  const unsigned rgb = unsigned(d[2]) << 16 | unsigned(d[1]) << 8 | d[0];
  std::free(reply);
  return rgb;
}

// Reads the point every quarter millisecond until the colour there is (want true) or is no
// longer (want false) the one given; false when the time is up.
inline bool WaitFor(const Screen& s, int x, int y, unsigned rgb, bool want,
                    std::chrono::milliseconds patience) {
  const auto end = Clock::now() + patience;
  auto next = Clock::now();
  while (Clock::now() < end) {
    if ((PixelAt(s, x, y) == rgb) == want) return true;
    next += std::chrono::microseconds(250);
    std::this_thread::sleep_until(next);
  }
  return false;
}

inline double Quantile(std::vector<double> v, double q) {
  std::sort(v.begin(), v.end());
  const double i = q * double(v.size() - 1);
  const size_t lo = size_t(i);
  const size_t hi = std::min(lo + 1, v.size() - 1);
  return v[lo] + (v[hi] - v[lo]) * (i - double(lo));
}

// One line: the median, the quartiles and the range of the figures.
inline void Print(const std::string& what, const char* unit, const std::vector<double>& v) {
  if (v.empty()) return;
  std::printf("  %-26s median %8.3f%s  quartiles %.3f-%.3f  range %.3f-%.3f  (n=%zu)\n",
              what.c_str(), Quantile(v, 0.5), unit, Quantile(v, 0.25), Quantile(v, 0.75),
              Quantile(v, 0), Quantile(v, 1), v.size());
}

}  // namespace xpixels
