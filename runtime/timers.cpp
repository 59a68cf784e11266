// Timers and the clock: Now, and the ticks, on Qt's timers or on a clock a test drives.
#include "runtime/forms.h"

#include <QDateTime>

#include <algorithm>
#include <chrono>

#include "runtime/internal/detail.h"
#include "runtime/internal/seams.h"

namespace rt {

namespace {

// Local wall-clock time in milliseconds since 1 January 1970.
long long LocalWallClockMs() {
  const QDateTime now = QDateTime::currentDateTime();
  return now.toMSecsSinceEpoch() + now.offsetFromUtc() * 1000LL +
         detail::TestSeams().wallClockOffsetMs;
}

// A test's own clock, when it runs one, is told of every timer that stops or goes.
void Disarm(Timer& timer) {
  if (auto disarm = detail::TestSeams().disarm) disarm(timer);
}

}  // namespace

double Now() {
  if (auto now = detail::TestSeams().now) return now();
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

namespace detail {

void FormAccess::CreateState(Timer& t) {
  t.impl_ = std::make_unique<TimerImpl>();
  // Qt's default coarse timers may fire up to 5 % early: the splash would close before its
  // two seconds are up. Precise ones wake the program no more often.
  t.impl_->qtimer.setTimerType(Qt::PreciseTimer);
  QObject::connect(&t.impl_->qtimer, &QTimer::timeout, &t.impl_->qtimer,
                   [&t] { FormAccess::FireTimer(t); });
}

void FormAccess::DropState(Timer& t) {
  if (!t.impl_) return;
  Disarm(t);
  t.impl_.reset();
}

void FormAccess::FireTimer(Timer& t) {
  TimerImpl* s = t.impl_.get();
  if (!s || !s->enabled || s->inTick) return;
  s->inTick = true;
  if (t.Tick) t.Tick();
  // The tick may have unloaded the window and with it this timer.
  if (TimerImpl* after = t.impl_.get(); after == s) after->inTick = false;
}

}  // namespace detail

using detail::FormAccess;

// ---- Timer ----

Timer::Timer(Form& form, std::string name) : form_(form), name_(std::move(name)) {
  FormAccess::Register(form, this);
}
Timer::~Timer() { Disarm(*this); }

detail::TimerImpl& Timer::impl() const {
  detail::Touch(form_);
  return *impl_;
}
bool Timer::Enabled() const { return impl().enabled; }
int Timer::Interval() const { return impl().interval; }

namespace {
// Every change of Enabled or Interval starts a fresh count, on whichever clock runs.
void Rearm(Timer& t, detail::TimerImpl& s) {
  s.qtimer.stop();
  Disarm(t);
  if (!s.enabled || s.interval <= 0) return;
  if (auto arm = detail::TestSeams().arm) arm(t, s.interval);
  else s.qtimer.start(s.interval);
}
}  // namespace

void Timer::SetEnabled(bool on) {
  auto& s = impl();
  if (s.enabled == on) return;
  s.enabled = on;
  Rearm(*this, s);
}
void Timer::SetInterval(int ms) {
  auto& s = impl();
  s.interval = ms;
  Rearm(*this, s);
}

}  // namespace rt
