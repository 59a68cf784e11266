// The busy pointer: Qt's override cursor, which every window of the program shows at once.
#include "runtime/busy.h"

#include <QCursor>
#include <QGuiApplication>

namespace rt {

BusyPointer::BusyPointer() {
  if (!QGuiApplication::instance()) return;
  // The X platform sends the new pointer to the server at once, so it shows while the
  // work blocks the event loop.
  QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
  shown_ = true;
}

BusyPointer::~BusyPointer() {
  if (shown_) QGuiApplication::restoreOverrideCursor();
}

}  // namespace rt
