// A drag source for the drop journey: a small window that, when the mouse
// is pressed on it and moved, drags the files named on its command line as
// a file manager does (text/uri-list, copy or move). It stays open after
// the drop (the target reads the dragged names from it then) until it is
// closed, and ends with 0 when the target took the drop.
#include <QApplication>
#include <QDialog>
#include <QDrag>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QScreen>
#include <QUrl>
#include <QVBoxLayout>

#include <cstdio>

namespace {

// A dialog, so that assistive technology sees a window.
class Source : public QDialog {
public:
  explicit Source(QList<QUrl> urls) : urls_(std::move(urls)) {
    setWindowTitle(QStringLiteral("Drag Source"));
    auto* text = new QLabel(QStringLiteral("Drag these files"), this);
    text->setAlignment(Qt::AlignCenter);
    (new QVBoxLayout(this))->addWidget(text);
  }

protected:
  void mousePressEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton) start_ = e->position().toPoint();
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    if (!(e->buttons() & Qt::LeftButton) || dragged_) return;
    if ((e->position().toPoint() - start_).manhattanLength() < QApplication::startDragDistance()) return;
    dragged_ = true;
    auto* drag = new QDrag(this);
    auto* data = new QMimeData;
    data->setUrls(urls_);
    drag->setMimeData(data);
    const Qt::DropAction done = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
    taken = done != Qt::IgnoreAction;
    std::printf("dropped %d\n", int(done));
    std::fflush(stdout);
  }

public:
  bool taken = false;

private:
  QList<QUrl> urls_;
  QPoint start_;
  bool dragged_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QList<QUrl> urls;
  for (int i = 1; i < argc; ++i) urls.append(QUrl::fromLocalFile(QString::fromLocal8Bit(argv[i])));
  Source w(urls);
  w.resize(220, 120);
  w.move(QApplication::primaryScreen() ? QApplication::primaryScreen()->geometry().width() - 260 : 1000, 40);
  QObject::connect(&w, &QDialog::finished, [&w] { QApplication::exit(w.taken ? 0 : 1); });
  w.show();
  return app.exec();
}
