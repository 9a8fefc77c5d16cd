#pragma once
#include "DragView.h"
#include "FileNode.h"
#include "SelectBgView.h"

#include <QWidget>

class QLabel;
class QPushButton;
class SizeView;
class TCImageButton;

// What a slot tells the disk-copy screen.
class SelectValueViewDelegate {
 public:
  virtual ~SelectValueViewDelegate() = default;
  virtual void selectDiskButton(quint64 /*slot*/, QWidget* /*sender*/) {}
  virtual void closeDiskValue(quint64 /*slot*/) {}
  virtual void viewDragAction(const FileNodeList& /*nodes*/) {}
  virtual void selectFileButtonAction(QObject* /*sender*/) {}
};

// One drive slot of the disk-copy screen (1 source, 2 destination): a background that lights on
// hover, the drive or folder icon, its name and size, a button that opens the drive picker, a
// clear button and a drop area.
class SelectValueView : public SelectBgView, public SelectBgViewDelegate, public DragViewDelegate {
  Q_OBJECT
 public:
  static constexpr int kWidth = 272;
  static constexpr int kHeight = 190;
  explicit SelectValueView(int diskFrom, QWidget* parent = nullptr);
  void setDelegate(SelectValueViewDelegate* d) { delegate_ = d; }
  int diskFrom() const { return diskFrom_; }

  void setName(const QString& text);
  void setSizeText(const QString& text);
  void setIcon(const QString& name);
  void setIsHaveD(bool have) { isHaveD_ = have; }
  bool isHaveD() const { return isHaveD_; }
  void setCloseShown(bool shown);
  void setSizeShown(bool shown);
  void setOpenIcon();
  void changeBgImageViewWithError(bool error);
  void changeViewRect(bool value);
  // Paths → ticked nodes, clutter names left out; files carry their length, folders 0.
  static FileNodeList eumeArr(const QStringList& paths);

  void selectDiskButtonAction();
  void closeDiskValueAction();
  void mouseInSelectBgView(bool inside) override;
  void viewDragAction(const QStringList& paths) override;
  void selectFileButtonAction(QObject* sender) override;

  QLabel* nameLabel() const { return nameLabel_; }
  QLabel* sizeLabel() const { return sizeLabel_; }
  QString bgImage() const { return bgImage_; }
  QString iconImage() const { return iconImage_; }
  QPushButton* selectDiskBut() const { return selectDiskBut_; }
  TCImageButton* closeDisk() const { return closeDisk_; }
  DragView* dragVie() const { return dragVie_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  int diskFrom_;
  bool isHaveD_ = false;
  QString bgImage_ = QStringLiteral("source");
  QString iconImage_;
  QLabel* iconView_ = nullptr;
  QLabel* nameLabel_ = nullptr;
  QLabel* sizeLabel_ = nullptr;
  QLabel* imageView_ = nullptr;
  SizeView* proSizeView_ = nullptr;
  QPushButton* selectDiskBut_ = nullptr;
  TCImageButton* closeDisk_ = nullptr;
  DragView* dragVie_ = nullptr;
  SelectValueViewDelegate* delegate_ = nullptr;
};
