#include "SortMenuPopup.h"

#include "AttachedWindowBase.h"

#include <QTimer>
#include <QWidget>

void SortMenuPopup::open(QWidget* win, QWidget* anchor, FileEraserSortVCDelegate* delegate, int sortType,
                         int sortAD, QObject* context) {
  close();
  pointerOutside_ = true;
  auto* menu = new FileEraserSortVC;
  menu->setDelegate(delegate);
  // Under the sort button, on whichever side keeps it inside the window.
  const QPoint under = anchor->mapTo(win, QPoint(anchor->width() / 2, anchor->height() + 2));
  MAAttachedWindow* popup =
      MAAttachedWindow::create(menu, QPointF(under), win, AttachedWindowBase::kAutomatic, 0, 0.8f);
  if (!popup) {
    delete menu;
    return;
  }
  menu->setSortType(sortType, sortAD);
  popup->show();
  popup->raise();
  window_ = popup;
  menu_ = menu;
  QPointer<MAAttachedWindow> guard(popup);
  QTimer::singleShot(2000, context, [this, guard] {
    if (guard && guard == window_) close();
  });
}

void SortMenuPopup::close() {
  if (!pointerOutside_ || !window_) return;
  window_->close();
  window_->deleteLater();
  window_ = nullptr;
  menu_ = nullptr;
}

void SortMenuPopup::pointerExited(bool exited) {
  pointerOutside_ = exited;
  if (exited) close();
}

void SortMenuPopup::chosen() {
  pointerOutside_ = true;
  close();
}
