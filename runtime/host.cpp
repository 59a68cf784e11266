// The real host: Qt's message box, the desktop's open-file dialog where the platform offers
// one (else Qt's own), and a modal event loop.
#include "runtime/host.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmapCache>
#include <QStandardPaths>
#include <QTreeView>
#include <QWindow>

#include "runtime/internal/detail.h"

namespace rt {

namespace {

// Qt matches name filters with the file system's case rules; the player's camera names its
// files IMG_0042.JPG, so each letter of a pattern matches either case.
QString AnyCase(const std::string& pattern) {
  QString out;
  for (QChar c : QString::fromStdString(pattern)) {
    if (c.isLetter() && c.toLower() != c.toUpper())
      out += QStringLiteral("[%1%2]").arg(c.toLower()).arg(c.toUpper());
    else out += c;
  }
  return out;
}

class QtHost final : public Host {
 public:
  int MsgBox(const std::string& prompt, int, const std::string& title) override {
    QMessageBox box(QMessageBox::NoIcon, QString::fromStdString(title),
                    QString::fromStdString(prompt), QMessageBox::Ok, OwnerFor(nullptr));
    // Qt sizes the box for its prompt and gives the title little more than its width in the
    // program's font; the window manager draws it larger, beside its buttons, and cuts it off.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
      const QMargins margins = grid->contentsMargins();
      const int room = TitleRoom(box.windowTitle()) - margins.left() - margins.right();
      grid->addItem(new QSpacerItem(room, 0, QSizePolicy::Fixed, QSizePolicy::Minimum),
                    grid->rowCount(), 0, 1, grid->columnCount());
    }
    CoverOnClose(box);
    box.exec();
    return vbOK;
  }

  std::optional<std::string> ShowOpen(const OpenFileRequest& request) override {
    // What a dialog draws goes through Qt's pixmap cache (its icons' scaled pixmaps, the
    // style's drawings of its parts), under keys of that dialog's own icons, which no later
    // dialog asks for again; the cache keeps them until it holds 10 MB: 18 KB more with every
    // dialog shown. Emptied once the dialog is gone: the game's windows draw their few again.
    struct EmptyPixmapCache {
      ~EmptyPixmapCache() { QPixmapCache::clear(); }
    } emptied;
    // Owned by the game's window, the dialog is its transient: the window manager keeps it over
    // the game and Qt centres it there.
    QFileDialog dialog(OwnerFor(nullptr), QString::fromStdString(request.title));
    // Qt asks the platform theme for the desktop's own dialog (GTK's, KDE's, or the portal's)
    // and falls back to its own; both take the same title, choices and folder.
    dialog.setOptions(QFileDialog::HideNameFilterDetails);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    QStringList filters;
    for (const FileFilter& f : request.filters) {
      QStringList patterns;
      for (const std::string& p : f.patterns) patterns << AnyCase(p);
      filters << QString::fromStdString(f.description) + " (" + patterns.join(' ') + ")";
    }
    dialog.setNameFilters(filters);
    if (request.filterIndex >= 1 && request.filterIndex <= filters.size())
      dialog.selectNameFilter(filters[request.filterIndex - 1]);
    if (lastFolder_.isEmpty()) {
      const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
      lastFolder_ = QDir(pictures).exists() ? pictures : QDir::homePath();
    }
    dialog.setDirectory(lastFolder_);
    if (!request.fileName.empty()) dialog.selectFile(QString::fromStdString(request.fileName));
    // The file name has the focus, and a screen reader says only its label; the folder it is
    // looked for in comes with it, the dialog's own list of folders being a few Tabs away.
    if (auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
      auto tell = [name](const QString& folder) {
        name->setAccessibleDescription(
            QString::fromStdString(Arg(Tr("Application", "In the folder %1"),
                                       {QDir::toNativeSeparators(folder).toStdString()})));
      };
      tell(dialog.directory().absolutePath());
      QObject::connect(&dialog, &QFileDialog::directoryEntered, name, tell);
    }
    // Qt's own dialog sizes its detail columns for sample texts ("128.88 GB") that "1,022 bytes"
    // and a date with seconds overflow; fitted to what they show, nothing is cut.
    if (auto* details = dialog.findChild<QTreeView*>(QStringLiteral("treeView")))
      for (int column = 1; column < details->header()->count(); ++column)
        details->header()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    CoverOnClose(dialog);
    const int chosen = dialog.exec();
    if (chosen != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    lastFolder_ = dialog.directory().absolutePath();
    return dialog.selectedFiles().first().toStdString();
  }

  void RunModal(Form& form) override {
    if (!form.IsLoaded()) return;
    auto& f = detail::FormAccess::Impl(form);
    f.window->setWindowModality(Qt::ApplicationModal);
    // Without an owner X makes a modal window transient for the program as a whole, and a
    // window manager then minimises it alone, leaving the blocked window with no way back to
    // it; tied to the window that opened it, the two are minimised and restored together.
    if (QWidget* owner = OwnerFor(f.window)) {
      f.window->winId();
      f.window->windowHandle()->setTransientParent(owner->windowHandle());
    }
    detail::ShowWindow(form);
    if (!form.IsLoaded()) return;
    QEventLoop loop;
    detail::SetModalLoop(form, &loop);
    loop.exec(QEventLoop::DialogExec);
    if (form.IsLoaded()) detail::SetModalLoop(form, nullptr);
  }

 private:
  // Work that holds the program up after a dialog, such as the picture's load, waits until the
  // windows it covered have been painted again, or its image stays over them meanwhile. Noted
  // as it closes: the dialog's own loop may handle the first exposures before exec returns.
  static void CoverOnClose(QDialog& dialog) {
    QObject::connect(&dialog, &QDialog::finished, &dialog,
                     [&dialog] { detail::NoteCovering(&dialog); });
  }
  static constexpr int TitleBarAllowance = 100;
  static QWidget* ActiveWindow() { return QApplication::activeWindow(); }
  // The width a title bar needs for the whole title: window managers draw it in the desktop's
  // title font, not the program's, mostly bold, and keep room beside it for the window menu
  // and three buttons.
  static int TitleRoom(const QString& title) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    font.setBold(true);
    return QFontMetrics(font).horizontalAdvance(title) + TitleBarAllowance;
  }
  // The visible window a modal one is opened from: the active one, else any shown form. The
  // splash at start-up has none.
  static QWidget* OwnerFor(const QWidget* modal) {
    auto usable = [modal](QWidget* w) {
      return w && w != modal && w->isWindow() && w->isVisible() && !w->isMinimized() &&
             w->windowHandle();
    };
    if (QWidget* active = ActiveWindow(); usable(active)) return active;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (usable(w) && detail::FormOfWindow(w)) return w;
    return nullptr;
  }
  QString lastFolder_;
};

Host* installed = nullptr;

}  // namespace

Host& CurrentHost() {
  static QtHost real;
  return installed ? *installed : real;
}

void SetHost(Host* host) { installed = host; }

std::vector<FileFilter> ParseFilter(const std::string& filter) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t bar; (bar = filter.find('|', start)) != std::string::npos; start = bar + 1)
    parts.push_back(filter.substr(start, bar - start));
  parts.push_back(filter.substr(start));
  std::vector<FileFilter> out;
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    FileFilter f{parts[i], {}};
    const std::string& list = parts[i + 1];
    size_t from = 0;
    for (size_t semi; (semi = list.find(';', from)) != std::string::npos; from = semi + 1)
      f.patterns.push_back(list.substr(from, semi - from));
    f.patterns.push_back(list.substr(from));
    out.push_back(std::move(f));
  }
  return out;
}

void CommonDialog::ShowOpen() {
  OpenFileRequest request{DialogTitle, ParseFilter(Filter), FilterIndex, FileName};
  if (auto chosen = CurrentHost().ShowOpen(request)) FileName = *chosen;
}

}  // namespace rt
