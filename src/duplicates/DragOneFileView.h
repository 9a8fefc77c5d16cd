#pragma once
#include <QStringList>
#include <QWidget>

// Told of a folder dropped on a DragOneFileView, and of a click on it.
class DragOneFileViewDelegate {
 public:
  virtual ~DragOneFileViewDelegate() = default;
  virtual void viewDragAction(const QString& /*folder*/) {}
  virtual void selectFileButtonAction(QObject* /*sender*/) {}
};

// A drop area that takes one folder: the first path of a drop, when it is an existing folder; a
// file or a missing path is refused. It draws nothing.
class DragOneFileView : public QWidget {
  Q_OBJECT
 public:
  explicit DragOneFileView(QWidget* parent = nullptr);
  void setDelegate(DragOneFileViewDelegate* d) { delegate_ = d; }
  DragOneFileViewDelegate* delegate() const { return delegate_; }

  // The folder a drop of these paths gives, or empty when it is refused.
  static QString folderFromPaths(const QStringList& paths);
  // Handles a drop of these paths as a real drop would; true when it was taken.
  bool performDrop(const QStringList& paths);
  void viewDragAction(const QString& folder);

 protected:
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dropEvent(QDropEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  DragOneFileViewDelegate* delegate_ = nullptr;
};
