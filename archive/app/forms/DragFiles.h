#pragma once
// File names across the boundary to the desktop, both ways, as
// text/uri-list of local files.
//
// TDragFilesTrg takes the drops of its Target: a drop of local files fills
// Files in the order given and fires OnDrop once; anything else is
// refused. TDragFilesSrc runs one drag of its Files; the files need not
// exist until the target asks for the data, when OnDropping runs.
#include "app/DragDropRules.h"

#include <QMimeData>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QDrag;
class QDropEvent;
class QWidget;

namespace arvok {

// The local paths of a uri-list; nullopt when any URL is not a local file
// or there is none.
std::optional<std::vector<std::string>> LocalFilesOf(const QMimeData& data);
QList<QUrl> UrlsOf(const std::vector<std::string>& paths);

class TDragFilesTrg : public QObject {
  Q_OBJECT
public:
  explicit TDragFilesTrg(QObject* owner = nullptr, const QString& name = "DragFilesTrg");
  ~TDragFilesTrg() override;

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool on);
  QWidget* Target() const { return target_; }
  // An item view's drops arrive at its viewport; it is watched instead.
  void SetTarget(QWidget* target);

  std::vector<std::string> Files;
  int FileCount() const { return int(Files.size()); }
  std::function<void(TDragFilesTrg&)> OnDrop;
  // Sees a drop first (the file browser's own drag); true takes it.
  std::function<bool(QDropEvent&)> Intercept;

  // Reads a drop's data as a drop on the target would (tests, the verbs).
  bool Drop(const QMimeData& data);

protected:
  bool eventFilter(QObject* o, QEvent* e) override;

private:
  QWidget* Watched() const;
  void Apply();
  bool enabled_ = false;
  QPointer<QWidget> target_;
};

class TDragFilesSrc : public QObject {
  Q_OBJECT
public:
  explicit TDragFilesSrc(QObject* owner = nullptr);

  TDropEffect DropEffect = deCopy;
  bool VerifyFiles = false;
  std::function<void(TDragFilesSrc&)> OnDropping;

  const std::vector<std::string>& Files() const { return files_; }
  int FileCount() const { return int(files_.size()); }
  void ClearFiles() { files_.clear(); }
  bool AddFile(const std::string& name) { return AddSortedFile(files_, name); }

  // drNone when there is nothing to drag (an empty list or first name, or
  // with VerifyFiles a name that is no file).
  bool CanStart() const;
  TDragResult Execute(QWidget* source);
  // Runs the drag loop (QDrag::exec when not set; tests script it).
  std::function<Qt::DropAction(QDrag&, Qt::DropAction)> RunDrag;
  // The data the drag offers (built for each drag).
  QMimeData* CreateData();

private:
  std::vector<std::string> files_;
};

// The drag's data: asked for the first time, it runs the source's
// OnDropping, then gives the URLs of what is left.
class DragFilesData : public QMimeData {
  Q_OBJECT
public:
  explicit DragFilesData(TDragFilesSrc& src) : src_(&src) {}
  QStringList formats() const override { return {"text/uri-list"}; }
  bool hasFormat(const QString& m) const override { return m == "text/uri-list"; }
  void Cancel() { cancelled_ = true; }
  bool Fired() const { return fired_; }

protected:
  QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

private:
  QPointer<TDragFilesSrc> src_;
  mutable bool fired_ = false;
  bool cancelled_ = false;
};

}  // namespace arvok
