// Keys the screen reader hears before the windows do: each key the window system sends is told
// to it over the accessibility bus and held until it says whether it took the key for itself,
// then handed on, strictly in the order typed.
#include <QAccessible>
#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDateTime>
#include <QKeyEvent>
#include <QPointer>

#include <cstdio>
#include <deque>
#include <memory>
#include <new>

#include "runtime/internal/detail.h"
#include "runtime/internal/seams.h"

namespace rt::detail {

namespace {

// Qt's own bridge gives the screen reader 100 ms, which a reader still busy with the events of a
// window that has just opened overruns; it then hands on every key it holds, and the answers
// still to come fall to the keys after them, dropping one the reader never took. A reader that
// does not answer in a second has hung.
constexpr int VerdictTimeoutMs = 1000;

// The names the accessibility registry is told, as Qt's bridge tells them, which the screen
// reader's key bindings go by.
QString KeyName(const QKeyEvent& e) {
  const bool keypad = e.modifiers() & Qt::KeypadModifier;
  switch (e.key()) {
    case Qt::Key_Tab: return QStringLiteral("Tab");
    case Qt::Key_Backtab: return QStringLiteral("Backtab");
    case Qt::Key_Control: return QStringLiteral("Control_L");
    case Qt::Key_Left: return keypad ? QStringLiteral("KP_Left") : QStringLiteral("Left");
    case Qt::Key_Right: return keypad ? QStringLiteral("KP_Right") : QStringLiteral("Right");
    case Qt::Key_Up: return keypad ? QStringLiteral("KP_Up") : QStringLiteral("Up");
    case Qt::Key_Down: return keypad ? QStringLiteral("KP_Down") : QStringLiteral("Down");
    case Qt::Key_Enter:
    case Qt::Key_Return: return QStringLiteral("Return");
    case Qt::Key_Backspace: return QStringLiteral("BackSpace");
    case Qt::Key_Delete: return QStringLiteral("Delete");
    case Qt::Key_PageUp: return keypad ? QStringLiteral("KP_Page_Up") : QStringLiteral("Page_Up");
    case Qt::Key_PageDown:
      return keypad ? QStringLiteral("KP_Page_Down") : QStringLiteral("Page_Down");
    case Qt::Key_Home: return keypad ? QStringLiteral("KP_Home") : QStringLiteral("Home");
    case Qt::Key_End: return keypad ? QStringLiteral("KP_End") : QStringLiteral("End");
    case Qt::Key_Clear:
      if (keypad) return QStringLiteral("KP_Begin");
      break;
    case Qt::Key_Escape: return QStringLiteral("Escape");
    case Qt::Key_Space: return QStringLiteral("space");
    case Qt::Key_CapsLock: return QStringLiteral("Caps_Lock");
    case Qt::Key_NumLock: return QStringLiteral("Num_Lock");
    case Qt::Key_Insert: return QStringLiteral("Insert");
    default: break;
  }
  return e.text();
}

// The registry's modifier bits; a modifier key does not count itself.
int ModifierBits(const QKeyEvent& e) {
  enum { Shift = 1 << 0, ShiftLock = 1 << 1, Control = 1 << 2, Alt = 1 << 3, Meta = 1 << 4 };
  constexpr quint32 XLockMask = 1 << 1;
  const Qt::KeyboardModifiers m = e.modifiers();
  int bits = 0;
  if ((m & Qt::ShiftModifier) && e.key() != Qt::Key_Shift) bits |= Shift;
  if (e.nativeModifiers() & XLockMask) bits |= ShiftLock;
  if ((m & Qt::ControlModifier) && e.key() != Qt::Key_Control) bits |= Control;
  if ((m & Qt::AltModifier) && e.key() != Qt::Key_Alt) bits |= Alt;
  if ((m & Qt::MetaModifier) && e.key() != Qt::Key_Meta) bits |= Meta;
  return bits;
}

// The bus Qt's bridge talks to the registry on, once it is connected.
QDBusConnection AccessibilityBus() { return QDBusConnection(QStringLiteral("a11y")); }

bool ReaderListens() {
  if (TestSeams().askScreenReader) return true;
  return QAccessible::isActive() && AccessibilityBus().isConnected();
}

// Asks the registry, which asks every screen reader listening for keys; answer gets whether
// one took the key, or nothing when none answered in time.
void AskRegistry(const QKeyEvent& e, std::function<void(std::optional<bool>)> answer) {
  QDBusArgument event;
  event.beginStructure();
  event << uint(e.type() == QEvent::KeyPress ? 0 : 1) << int(e.nativeVirtualKey())
        << int(e.nativeScanCode()) << ModifierBits(e) << int(QDateTime::currentMSecsSinceEpoch())
        << KeyName(e) << !KeyName(e).isEmpty();
  event.endStructure();
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.a11y.atspi.Registry"),
      QStringLiteral("/org/a11y/atspi/registry/deviceeventcontroller"),
      QStringLiteral("org.a11y.atspi.DeviceEventController"),
      QStringLiteral("NotifyListenersSync"));
  call.setArguments({QVariant::fromValue(event)});
  auto* watcher = new QDBusPendingCallWatcher(AccessibilityBus().asyncCall(call, VerdictTimeoutMs));
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                   [answer = std::move(answer)](QDBusPendingCallWatcher* w) {
                     w->deleteLater();
                     const QDBusPendingReply<bool> reply = *w;
                     if (!reply.isError()) return answer(reply.value());
                     if (reply.error().type() == QDBusError::NoReply)
                       std::fprintf(
                           stderr, "%s: the screen reader did not answer for a key in %d ms\n",
                           qPrintable(QCoreApplication::applicationName()), VerdictTimeoutMs);
                     answer(std::nullopt);
                   });
}

class KeyHolder {
 public:
  // False when no screen reader listens: the key goes on as it came.
  bool Hold(QObject* target, const QKeyEvent& e) {
    if (!ReaderListens()) return false;
    auto copy = std::make_unique<QKeyEvent>(e.type(), e.key(), e.modifiers(), e.nativeScanCode(),
                                            e.nativeVirtualKey(), e.nativeModifiers(), e.text(),
                                            e.isAutoRepeat(), e.count(), e.device());
    copy->setTimestamp(e.timestamp());
    const quint64 id = ++lastId_;
    held_.push_back({id, target, std::move(copy), Verdict::Asked});
    auto answer = [this, id](std::optional<bool> taken) {
      Settle(id, taken.value_or(false) ? Verdict::Taken : Verdict::Pass);
    };
    if (auto ask = TestSeams().askScreenReader)
      ask({e.type() == QEvent::KeyPress, e.key(), KeyName(e).toStdString()}, answer);
    else AskRegistry(e, answer);
    return true;
  }

 private:
  enum class Verdict { Asked, Pass, Taken };
  struct Held {
    quint64 id;
    QPointer<QObject> target;
    std::unique_ptr<QKeyEvent> copy;
    Verdict verdict;
  };

  // Each answer belongs to its own key; a key goes on only once every key before it has.
  void Settle(quint64 id, Verdict verdict) {
    for (Held& h : held_)
      if (h.id == id) h.verdict = verdict;
    while (!held_.empty() && held_.front().verdict != Verdict::Asked) {
      Held h = std::move(held_.front());
      held_.pop_front();
      if (h.verdict == Verdict::Pass && h.target)
        QCoreApplication::postEvent(h.target, h.copy.release());
    }
  }

  std::deque<Held> held_;
  quint64 lastId_ = 0;
};

bool IsAltAlone(const QEvent* e) {
  const auto* ke = static_cast<const QKeyEvent*>(e);
  return ke->key() == Qt::Key_Alt || ke->key() == Qt::Key_Meta;
}

class Application final : public QApplication {
 public:
  using QApplication::QApplication;

  // Memory that runs out in the middle of an event (a click that opens the dialog, a drop, a
  // repaint) ends that event, not the program: the game carries on as if it had not happened.
  bool notify(QObject* receiver, QEvent* e) override {
    try {
      return Route(receiver, e);
    } catch (const std::bad_alloc&) {
      return false;
    }
  }

 private:
  bool Route(QObject* receiver, QEvent* e) {
    switch (e->type()) {
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
        if (!receiver->isWindowType()) break;
        if (e->spontaneous()) {
          if (keys_.Hold(receiver, *static_cast<QKeyEvent*>(e))) return true;
          break;
        }
        // A key handed on after the screen reader's answer, ours or Qt's bridge's.
        if (e->type() == QEvent::KeyPress) {
          const HandingOn mark(handingOn_);
          return QApplication::notify(receiver, e);
        }
        break;
      case QEvent::ShortcutOverride:
        // Handed on, an Alt press comes as a shortcut override a second time, now maybe after
        // the shortcut it began (Alt+S) has run and disarmed the menu bar, which would arm
        // again and take the keyboard at Alt's release. The first override armed it already.
        if (handingOn_ && IsAltAlone(e)) {
          e->accept();
          return true;
        }
        break;
      default: break;
    }
    return QApplication::notify(receiver, e);
  }

  // Counts the keys being handed on, also when the handling ends in an exception.
  struct HandingOn {
    explicit HandingOn(int& count) : n(count) { ++n; }
    ~HandingOn() { --n; }
    int& n;
  };

  KeyHolder keys_;
  int handingOn_ = 0;
};

}  // namespace

QApplication* NewApplication(int& argc, char** argv) { return new Application(argc, argv); }

}  // namespace rt::detail
