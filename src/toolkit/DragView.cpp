#include "DragView.h"

#include "NativeName.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>

DragView::DragView(QWidget* parent) : QWidget(parent) { setAcceptDrops(true); }

QStringList DragView::localPaths(const QMimeData* data) {
  QStringList paths;
  if (!data || !data->hasUrls()) return paths;
  for (const QUrl& url : data->urls()) {
    // A file on another host is not one of ours to erase.
    if (!url.isLocalFile() || !(url.host().isEmpty() || url.host() == QLatin1String("localhost"))) continue;
    // From the path's bytes, not toLocalFile(), which turns a byte that is not UTF-8 into a
    // replacement character and so names another file.
    const QByteArray bytes = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    // No file name holds a NUL byte: one would cut the path short and name another object.
    if (bytes.contains('\0')) continue;
    const QString path = NativeName::decode(bytes);
    if (path.isEmpty() || !QDir::isAbsolutePath(path)) continue;
    // Cleaned so that "a/./b" and a trailing slash name the item itself, but never resolved:
    // a dropped link stays the link.
    paths.append(QDir::cleanPath(path));
  }
  return paths;
}

void DragView::viewDragAction(const QStringList& paths) {
  if (delegate_) delegate_->viewDragAction(paths);
}

void DragView::dragEnterEvent(QDragEnterEvent* e) {
  if (isHightView_) {
    isDraging_ = true;
    update();
  }
  if ((e->possibleActions() & Qt::CopyAction) && !localPaths(e->mimeData()).isEmpty()) {
    e->setDropAction(Qt::CopyAction);
    e->accept();
  } else {
    e->ignore();
  }
}

void DragView::dragLeaveEvent(QDragLeaveEvent*) {
  if (isHightView_) {
    isDraging_ = false;
    update();
  }
}

void DragView::dropEvent(QDropEvent* e) {
  if (isHightView_) {
    isDraging_ = false;
    update();
  }
  const QStringList paths = localPaths(e->mimeData());
  if (paths.isEmpty() || !(e->possibleActions() & Qt::CopyAction)) {
    e->ignore();
    return;
  }
  e->setDropAction(Qt::CopyAction);
  e->accept();
  viewDragAction(paths);
}

void DragView::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && delegate_) {
    delegate_->selectFileButtonAction(nullptr);
  }
  QWidget::mouseReleaseEvent(e);
}
