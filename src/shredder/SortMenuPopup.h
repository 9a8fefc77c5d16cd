#pragma once
#include "FileEraserSortVC.h"
#include "MAAttachedWindow.h"

#include <QPointer>

class QObject;
class QWidget;

// The sort menu as its owners show it: a pop-up under the sort button that closes when a key is
// chosen, when the pointer leaves it, or two seconds after opening unless the pointer or the
// keyboard is inside. Opened by keyboard it takes the keyboard with the marked key current, and
// gives it back to the sort button when it closes. The shredder and the uninstaller share it.
class SortMenuPopup {
 public:
  // Opens a fresh menu under anchor, inside win, with the current choice ticked. context owns the
  // close timer: it ends with it.
  void open(QWidget* win, QWidget* anchor, FileEraserSortVCDelegate* delegate, int sortType, int sortAD,
            QObject* context);
  // Closes the menu unless the pointer is inside it.
  void close();
  // The menu's report that the pointer left (true) or entered (false) it.
  void pointerExited(bool exited);
  // A key was chosen: the menu goes whatever the pointer does.
  void chosen();

  // How long a menu the pointer never entered stays open (2 s); for every menu opened after.
  static void setCloseDelayForTesting(int ms);

  FileEraserSortVC* menu() const { return menu_; }
  MAAttachedWindow* window() const { return window_; }

 private:
  QPointer<MAAttachedWindow> window_;
  QPointer<FileEraserSortVC> menu_;
  QPointer<QWidget> anchor_;
  bool pointerOutside_ = false;
};
