// Drops from other programs onto a window: files from a file manager, as local paths.
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include "runtime/forms.h"
#include "runtime/internal/decoder.h"
#include "runtime/internal/detail.h"

namespace rt {

namespace {

DataObject DataOf(const QMimeData* mime) {
  DataObject data;
  if (!mime || !mime->hasUrls()) return data;
  for (const QUrl& url : mime->urls()) {
    // A remote file, or a link to a web page, is no file here.
    if (!url.isLocalFile()) return {};
    // The name as the bytes the file manager gave, percent-encoded in the link: a name that is
    // not UTF-8 is still the player's file, and decoded as text it would name none.
    data.Files.push_back(
        QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString());
  }
  return data;
}

const QString DropFilterName = QStringLiteral("tavro-drop-filter");

class DropFilter final : public QObject {
 public:
  DropFilter(Form& form, QObject* parent) : QObject(parent), form_(form) {
    setObjectName(DropFilterName);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    switch (e->type()) {
      case QEvent::DragEnter:
      case QEvent::DragMove:
      case QEvent::Drop: break;
      case QEvent::DragLeave:
        if (form_.OLEDragOver && watched == detail::FormAccess::Impl(form_).window) {
          int effect = vbDropEffectNone;
          form_.OLEDragOver(data_, effect, 0, 0, vbLeave);
        }
        data_ = {};
        return true;
      default: return false;
    }
    auto* drop = static_cast<QDropEvent*>(e);
    const auto& f = detail::FormAccess::Impl(form_);
    if (watched != f.window || !f.client) return false;
    // While a picture is read, the window takes none: the one being read goes first.
    if (detail::WaitingForDecoder()) {
      drop->ignore();
      return true;
    }
    const QPoint at = f.client->mapFrom(f.window, drop->position().toPoint());
    const int x = at.x() * TwipsPerPixel, y = at.y() * TwipsPerPixel;
    // Read once, as the drag enters: over X the drop's own data may no longer be offered by
    // the time it lands, and a drag carries the same data all the way.
    if (e->type() == QEvent::DragEnter) data_ = DataOf(drop->mimeData());
    int effect = vbDropEffectCopy;
    if (e->type() == QEvent::Drop) {
      const DataObject data = std::move(data_);
      data_ = {};
      if (form_.OLEDragDrop) form_.OLEDragDrop(data, effect, x, y);
    } else if (form_.OLEDragOver) {
      form_.OLEDragOver(data_, effect, x, y, e->type() == QEvent::DragEnter ? vbEnter : vbOver);
    }
    if (effect == vbDropEffectCopy) {
      drop->setDropAction(Qt::CopyAction);
      drop->accept();
    } else {
      drop->ignore();
    }
    return true;
  }

 private:
  Form& form_;
  DataObject data_;  // what the drag under way carries, from its entry on
};

}  // namespace

OLEDropModeValue Form::OLEDropMode() const {
  return impl().window->acceptDrops() ? vbOLEDropManual : vbOLEDropNone;
}

void Form::SetOLEDropMode(OLEDropModeValue mode) {
  // The window is new at each load, and takes no drops until its design says so.
  QWidget* window = impl().window;
  window->setAcceptDrops(mode == vbOLEDropManual);
  if (mode == vbOLEDropManual && !window->findChild<QObject*>(DropFilterName))
    window->installEventFilter(new DropFilter(*this, window));
}

}  // namespace rt
