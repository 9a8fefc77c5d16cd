#pragma once
#include "DialogViewController.h"

#include <functional>

class DiskProgressView;
class JXHandButton;
class QLabel;
class QListWidget;
class QProgressBar;
class TextImageButton;

// Told when the user stops the run or closes the dialog. Optional.
class CopyProgreWCDelegate {
 public:
  virtual ~CopyProgreWCDelegate() = default;
  virtual void cancelCopy() {}
};

// The copy's progress dialog with three faces: normal (the item in hand and the bar), fail
// ("Copy failed…" or "You have stopped the copying process.", with how many items could not be
// copied and a list that names each of them with its reason) and success (with a link that opens
// the destination folder).
class CopyProgreViewController : public DialogViewController {
  Q_OBJECT
 public:
  enum class Face { Normal, Fail, Success };
  explicit CopyProgreViewController(QWidget* parent = nullptr);
  void setDelegate(CopyProgreWCDelegate* d) { delegate_ = d; }
  void setOpenUrl(const QString& path) { openUrl_ = path; }
  QString openUrl() const { return openUrl_; }
  void setOpenFolder(std::function<void(const QString&)> open) { openFolder_ = std::move(open); }

  void changePathValue(const QString& path);
  void changeProValue(float percent);
  void cancelButtonAction();
  void showFailView();
  // The fail face for a run that ended with items it could not copy.
  void showFailViewWithCount(int failed);
  // The fail face with a text of its own under the title.
  void showFailViewWithDetail(const QString& detail);
  // Names every item that could not be copied on the fail face, one line each: the item and why.
  void setFailedItems(const QStringList& lines);
  QListWidget* failList() const { return failList_; }
  // Where the copy went, on the success face (the Desktop when the drive could not take it).
  void setLocationText(const QString& text);
  QLabel* openLabel() const { return openLabel_; }
  void showSuccessView();
  void failCancelButtonAction() { closeDialog(); }
  void succCancelButtonAction() { closeDialog(); }
  // Stops the run and closes.
  void closeWindow();
  void openPathButtonAction();

  Face face() const { return face_; }
  QString pathText() const { return path_; }
  QLabel* errorLable() const { return errorLable_; }
  QLabel* failDetailLabel() const { return failDetail_; }
  DiskProgressView* rogressView() const { return rogressView_; }
  TextImageButton* cancelButton() const { return cancelButton_; }
  TextImageButton* failCancelButton() const { return failCancelButton_; }
  TextImageButton* succCancelButton() const { return succCancelButton_; }
  JXHandButton* openButton() const { return openButton_; }
  QProgressBar* proView() const { return proView_; }

 private:
  void showFace(Face face);

  QWidget* normalView_ = nullptr;
  QWidget* failView_ = nullptr;
  QWidget* sucView_ = nullptr;
  DiskProgressView* rogressView_ = nullptr;
  QLabel* pathLabel_ = nullptr;
  QLabel* errorLable_ = nullptr;
  QLabel* failDetail_ = nullptr;
  QListWidget* failList_ = nullptr;
  QLabel* openLabel_ = nullptr;
  TextImageButton* cancelButton_ = nullptr;
  TextImageButton* failCancelButton_ = nullptr;
  TextImageButton* succCancelButton_ = nullptr;
  JXHandButton* openButton_ = nullptr;
  QProgressBar* proView_ = nullptr;
  QString openUrl_;
  QString path_;
  Face face_ = Face::Normal;
  CopyProgreWCDelegate* delegate_ = nullptr;
  std::function<void(const QString&)> openFolder_;
};
