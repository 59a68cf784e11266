// Drops from other programs onto a window: files from a file manager, as local paths.
#include <QDropEvent>
#include <QMimeData>
#include <QSysInfo>
#include <QUrl>

#include "runtime/forms.h"
#include "runtime/internal/decoder.h"
#include "runtime/internal/detail.h"

namespace rt {

namespace {

// The file links of a text/uri-list, read as bytes: QUrl turns a name's bytes that are not
// UTF-8 into replacement characters, and then the name names no file. False for anything but
// local files.
bool FilesOfUriList(const QByteArray& list, std::vector<std::string>& files) {
  for (QByteArray line : list.split('\n')) {
    line = line.trimmed();
    if (line.isEmpty() || line.startsWith('#')) continue;
    if (!line.startsWith("file:")) return false;  // a web address, or another computer's
    QByteArray rest = line.mid(5);
    if (rest.startsWith("//")) {
      const qsizetype slash = rest.indexOf('/', 2);
      const QByteArray host = rest.mid(2, slash < 0 ? -1 : slash - 2);
      // A file on this computer names no host, or itself.
      if (!host.isEmpty() && host != "localhost" && host != QSysInfo::machineHostName().toUtf8())
        return false;
      rest = slash < 0 ? QByteArray("/") : rest.mid(slash);
    }
    files.push_back(QByteArray::fromPercentEncoding(rest).toStdString());
  }
  return !files.empty();
}

DataObject DataOf(const QMimeData* mime) {
  DataObject data;
  if (!mime || !mime->hasUrls()) return data;
  // The name as the bytes the file manager gave, UTF-8 or not.
  if (mime->hasFormat(QStringLiteral("text/uri-list"))) {
    if (!FilesOfUriList(mime->data(QStringLiteral("text/uri-list")), data.Files)) return {};
    return data;
  }
  for (const QUrl& url : mime->urls()) {
    // A remote file, or a link to a web page, is no file here.
    if (!url.isLocalFile()) return {};
    data.Files.push_back(url.toLocalFile().toStdString());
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
