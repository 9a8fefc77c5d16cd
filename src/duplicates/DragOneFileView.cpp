/*
 * A drop target that hands one folder to its delegate. dragEnterEvent accepts any URL drag that
 * allows copying. dropEvent turns the mime data into local paths, and performDrop takes the first
 * one only when it is an existing folder. A left click released inside the widget goes to the
 * delegate as a request to choose a folder. Without a delegate, a valid drop is still accepted but
 * no one is told.
 */
#include "DragOneFileView.h"

#include "DragView.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QMouseEvent>

DragOneFileView::DragOneFileView(QWidget* parent) : QWidget(parent) { setAcceptDrops(true); }

QString DragOneFileView::folderFromPaths(const QStringList& paths) {
  if (paths.isEmpty()) return {};
  const QFileInfo first(paths.first());
  // Only the first path counts: [folder, file] is taken, while [file, folder] is refused.
  return first.exists() && first.isDir() ? paths.first() : QString();
}

bool DragOneFileView::performDrop(const QStringList& paths) {
  const QString folder = folderFromPaths(paths);
  if (folder.isEmpty()) return false;
  viewDragAction(folder);
  return true;
}

void DragOneFileView::viewDragAction(const QString& folder) {
  if (delegate_) delegate_->viewDragAction(folder);
}

void DragOneFileView::dragEnterEvent(QDragEnterEvent* e) {
  // Only the presence of URLs is checked here; whether the first one is a folder is known only at
  // the drop.
  if (e->mimeData()->hasUrls() && (e->possibleActions() & Qt::CopyAction)) {
    e->setDropAction(Qt::CopyAction);
    e->accept();
  } else {
    e->ignore();
  }
}

void DragOneFileView::dropEvent(QDropEvent* e) {
  if (performDrop(DragView::localPaths(e->mimeData()))) {
    e->setDropAction(Qt::CopyAction);
    e->accept();
  } else {
    e->ignore();
  }
}

void DragOneFileView::mouseReleaseEvent(QMouseEvent* e) {
  // Only a release inside the widget counts, so a press dragged off the widget does nothing.
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && delegate_)
    delegate_->selectFileButtonAction(this);
}
