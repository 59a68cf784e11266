// Another X client that offers a drag, as a file manager does: a press on its window starts a
// drag of the URIs given as text/uri-list. Each answer of the window under the pointer is
// printed ("status accepted" or "status refused"), so that a test releases once the target has
// answered; then the action of the drop ("copy", or "ignore" when it was refused), and the
// program ends.
#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QWidget>

#include <cstdio>
#include <cstring>

#include <xcb/xcb.h>

namespace {

// The target's XdndStatus: bit 0 of its second word says whether it takes the drop.
class StatusPrinter final : public QAbstractNativeEventFilter {
 public:
  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE) return false;
    auto* client = reinterpret_cast<xcb_client_message_event_t*>(event);
    if (client->type != StatusAtom()) return false;
    std::printf("status %s\n", client->data.data32[1] & 1 ? "accepted" : "refused");
    std::fflush(stdout);
    return false;
  }

 private:
  static xcb_atom_t StatusAtom() {
    static const xcb_atom_t atom = [] {
      auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
      if (!x11) return xcb_atom_t(XCB_NONE);
      xcb_connection_t* c = x11->connection();
      const char* name = "XdndStatus";
      xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
          c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
      const xcb_atom_t found = reply ? reply->atom : XCB_NONE;
      free(reply);
      return found;
    }();
    return atom;
  }
};

class Source final : public QWidget {
 public:
  explicit Source(QList<QUrl> urls) : urls_(std::move(urls)) {
    setWindowTitle("Drag Source");
    setGeometry(0, 0, 120, 120);
  }

 protected:
  void mousePressEvent(QMouseEvent*) override {
    auto* data = new QMimeData;
    data->setUrls(urls_);
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    const Qt::DropAction action = drag->exec(Qt::CopyAction);
    std::printf("%s\n", action == Qt::CopyAction ? "copy" : "ignore");
    std::fflush(stdout);
    QApplication::quit();
  }

 private:
  QList<QUrl> urls_;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  StatusPrinter statuses;
  app.installNativeEventFilter(&statuses);
  QList<QUrl> urls;
  for (int i = 1; i < argc; ++i) urls << QUrl::fromUserInput(QString::fromLocal8Bit(argv[i]));
  Source source(urls);
  source.show();
  return app.exec();
}
