#pragma once
#include <QStringList>
#include <QWidget>

// The owner of a DragView: told the dropped paths and of a plain click (the open-panel request).
class DragViewDelegate {
 public:
  virtual ~DragViewDelegate() = default;
  virtual void viewDragAction(const QStringList& /*paths*/) {}
  virtual void selectFileButtonAction(QObject* /*sender*/) {}
};

// An invisible drop area for files and folders. A drop that carries file names hands the owner
// their local absolute paths in the order dragged, whatever else it carries; a drop without any
// local path (an image alone, web links) is refused. The view neither filters nor expands paths.
// A left click (release over the view) asks the owner to open its chooser.
class DragView : public QWidget {
  Q_OBJECT
 public:
  explicit DragView(QWidget* parent = nullptr);
  void setIsHightView(bool on) { isHightView_ = on; }
  bool isHightView() const { return isHightView_; }
  bool isDraging() const { return isDraging_; }
  void setDelegate(DragViewDelegate* d) { delegate_ = d; }
  DragViewDelegate* delegate() const { return delegate_; }
  void viewDragAction(const QStringList& paths);

  // The local absolute paths a drop carries, in order; empty when it carries none.
  static QStringList localPaths(const class QMimeData* data);

 protected:
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dragLeaveEvent(QDragLeaveEvent* e) override;
  void dropEvent(QDropEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  DragViewDelegate* delegate_ = nullptr;
  bool isHightView_ = false;
  bool isDraging_ = false;
};
