/*
 * Moves file names between drag data and local paths, and runs both ends of a file drag.
 * TDragFilesTrg filters the drag events of its target, or of that target's viewport, and takes
 * only drops that LocalFilesOf turns into paths. TDragFilesSrc starts a QDrag carrying a
 * DragFilesData, whose first request for data runs OnDropping. Execute counts a drag as dropped
 * only when that request came.
 */
#include "DragFiles.h"

#include "platform/FileIo.h"
#include "platform/QtUi.h"

#include <QAbstractScrollArea>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QWidget>

namespace arvok {

std::optional<std::vector<std::string>> LocalFilesOf(const QMimeData& data) {
  if (!data.hasUrls()) return std::nullopt;
  std::vector<std::string> out;
  for (const QUrl& u : data.urls()) {
    // One foreign or empty URL rejects the whole drop, so a mix of files and web links gives
    // nullopt rather than a partial list.
    if (!u.isLocalFile() || u.toLocalFile().isEmpty()) return std::nullopt;
    out.push_back(plat::S(u.toLocalFile()));
  }
  if (out.empty()) return std::nullopt;
  return out;
}

QList<QUrl> UrlsOf(const std::vector<std::string>& paths) {
  QList<QUrl> urls;
  for (const auto& p : paths) urls << QUrl::fromLocalFile(plat::Q(p));
  return urls;
}

// ---- drop target ----

TDragFilesTrg::TDragFilesTrg(QObject* owner, const QString& name) : QObject(owner) { setObjectName(name); }

TDragFilesTrg::~TDragFilesTrg() {
  if (QWidget* w = Watched()) {
    w->removeEventFilter(this);
    w->setAcceptDrops(false);
  }
}

// A scroll area such as an item view gets drops on its viewport, so the viewport is the object
// filtered and compared in eventFilter.
QWidget* TDragFilesTrg::Watched() const {
  if (!target_) return nullptr;
  if (auto* area = qobject_cast<QAbstractScrollArea*>(target_.data())) return area->viewport();
  return target_;
}

void TDragFilesTrg::SetTarget(QWidget* target) {
  if (target == target_) return;
  if (QWidget* w = Watched()) {
    w->setAcceptDrops(false);
    w->removeEventFilter(this);
  }
  target_ = target;
  if (QWidget* w = Watched()) w->installEventFilter(this);
  Apply();
}

void TDragFilesTrg::SetEnabled(bool on) {
  enabled_ = on;
  Apply();
}

void TDragFilesTrg::Apply() {
  if (target_) target_->setAcceptDrops(enabled_);
  if (QWidget* w = Watched()) w->setAcceptDrops(enabled_);
}

bool TDragFilesTrg::Drop(const QMimeData& data) {
  auto files = LocalFilesOf(data);
  if (!files) return false;
  Files = std::move(*files);
  if (OnDrop) OnDrop(*this);
  return true;
}

// Events of other objects pass through; every drag event on the watched widget is consumed here,
// whether accepted or ignored.
bool TDragFilesTrg::eventFilter(QObject* o, QEvent* e) {
  if (o != Watched()) return QObject::eventFilter(o, e);
  switch (e->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      auto* d = static_cast<QDragMoveEvent*>(e);
      // Our own drag's data is asked for only at the drop: asking earlier
      // would extract the entries while the pointer merely passes.
      const bool ours = qobject_cast<const DragFilesData*>(d->mimeData()) != nullptr;
      const bool ok =
          enabled_ && (ours ? d->mimeData()->hasFormat("text/uri-list") : LocalFilesOf(*d->mimeData()).has_value());
      if (ok) d->acceptProposedAction();
      else d->ignore();
      return true;
    }
    case QEvent::Drop: {
      auto* d = static_cast<QDropEvent*>(e);
      if (!enabled_) {
        d->ignore();
        return true;
      }
      // Intercept sees the drop before the uri-list is read, so a drop it takes neither fills
      // Files nor fires OnDrop.
      if (Intercept && Intercept(*d)) {
        d->acceptProposedAction();
        return true;
      }
      auto files = LocalFilesOf(*d->mimeData());
      if (!files) {
        d->ignore();
        return true;
      }
      d->acceptProposedAction();
      Files = std::move(*files);
      if (OnDrop) OnDrop(*this);
      return true;
    }
    default: return QObject::eventFilter(o, e);
  }
}

// ---- drag source ----

TDragFilesSrc::TDragFilesSrc(QObject* owner) : QObject(owner) { setObjectName("DragFilesSrc"); }

bool TDragFilesSrc::CanStart() const {
  if (files_.empty() || files_.front().empty()) return false;
  if (VerifyFiles)
    for (const auto& f : files_) {
      if (!plat::io::IsFile(f)) return false;
    }
  return true;
}

QMimeData* TDragFilesSrc::CreateData() { return new DragFilesData(*this); }

TDragResult TDragFilesSrc::Execute(QWidget* source) {
  if (!CanStart()) return drNone;
  auto* drag = new QDrag(source);
  auto* data = static_cast<DragFilesData*>(CreateData());
  drag->setMimeData(data);
  const Qt::DropAction wanted = DropEffect == deMove ? Qt::MoveAction : Qt::CopyAction;
  const Qt::DropAction done = RunDrag ? RunDrag(*drag, wanted) : drag->exec(wanted, wanted);
  // Only the one wanted action is offered. The result is drDropped when the loop returned it, the
  // target read the data (Fired) and OnDropping left files; a refusing target or an emptied list
  // gives drCancelled.
  const TDragResult r = done == wanted && data->Fired() && !files_.empty() ? drDropped : drCancelled;
  drag->deleteLater();
  return r;
}

QVariant DragFilesData::retrieveData(const QString& mimeType, QMetaType type) const {
  if (mimeType != "text/uri-list" || cancelled_ || !src_) return {};
  // fired_ is mutable because retrieveData is const; it keeps OnDropping to one run even when the
  // target asks for several types.
  if (!fired_) {
    fired_ = true;
    // The pointer was released over a target that takes the drop.
    QueryContinueDrag(false, false, EffectOf(src_->DropEffect), src_->DropEffect,
                      src_->OnDropping ? std::function<void()>([s = src_.data()] { s->OnDropping(*s); })
                                       : std::function<void()>(),
                      [s = src_.data()] { return s->Files().empty(); });
  }
  // If OnDropping emptied the list, the target gets no data at all.
  if (src_->Files().empty()) return {};
  QList<QUrl> urls = UrlsOf(src_->Files());
  // A request for a list or URL type gets a QVariantList of QUrl; any other type gets the uri-list
  // bytes, each encoded URL followed by CR LF.
  if (type.id() == QMetaType::QVariantList || type.id() == QMetaType::QUrl) {
    QVariantList list;
    for (const QUrl& u : urls) list << u;
    return list;
  }
  QByteArray bytes;
  for (const QUrl& u : urls) bytes += u.toEncoded() + "\r\n";
  return bytes;
}

}  // namespace arvok
