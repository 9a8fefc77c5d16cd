#pragma once
#include "DialogViewController.h"
#include "FormatTypeViewController.h"
#include "MAAttachedWindow.h"

#include <QPointer>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class TextImageButton;

// Told the name and file-system text the user confirmed ("Continue"). Optional.
class MakeSureFormatVCDelegate {
 public:
  virtual ~MakeSureFormatVCDelegate() = default;
  virtual void makeSureToFormatSelectVolumeWithName(const QString& name, const QString& type) {
    (void)name, (void)type;
  }
};

// The confirmation before a volume is erased: the name it gets (editable) and its file system
// (from a pop-up). For APFS and NTFS volumes the type cannot be changed: they are reformatted as
// they are. "Continue" checks the name first: a name the file system cannot take keeps the dialog
// open with the reason; otherwise the dialog closes and tells its delegate. "Cancel" only closes.
class MakeSureFormatViewController : public DialogViewController, public FormatTypeVCDelegate {
  Q_OBJECT
 public:
  // Why a name and type cannot be used, or empty (the screen's rules).
  using NameCheck = std::function<QString(const QString& name, const QString& type)>;

  explicit MakeSureFormatViewController(QWidget* parent = nullptr);
  ~MakeSureFormatViewController() override;
  void setDelegate(MakeSureFormatVCDelegate* d) { delegate_ = d; }
  void setNameCheck(NameCheck check) { nameCheck_ = std::move(check); }

  void setName(const QString& name, const QString& type);
  // Makes the name field editable, a moment after the dialog opened.
  void chengTextStart();
  void okButtonAction();
  void noButtonAction() { closeWindow(); }
  void closeWindow();

  // The file-system pop-up.
  void openMenuAction();
  void selectFormatbyType(int type) override;
  void mouseEixtView(bool exited) override;
  void closeMattachedWindow();
  // Whether the keyboard is in the pop-up.
  bool popUpHoldsKeyboard() const;
  // How long an unvisited pop-up stays open (2 s) unless the keyboard is in it.
  void setPopUpDelayForTesting(int ms) { popUpDelayMs_ = ms; }

  TextImageButton* okButton() const { return okButton_; }
  TextImageButton* noButton() const { return noButton_; }
  QLineEdit* nameTextFiled() const { return nameTextFiled_; }
  QLabel* typeLabel() const { return typeLabel_; }
  QPushButton* typeSelectBut() const { return typeSelectBut_; }
  QLabel* openImageV() const { return openImageV_; }
  QLabel* problemLabel() const { return problemLabel_; }
  bool isPopSortWin() const { return isPopSortWin_; }
  FormatTypeViewController* formatTypeVC() const { return formatTypeVC_; }
  MAAttachedWindow* sortAttachedWindow() const { return sortAttachedWindow_; }

 private:
  TextImageButton* okButton_ = nullptr;
  TextImageButton* noButton_ = nullptr;
  QLineEdit* nameTextFiled_ = nullptr;
  QLabel* typeLabel_ = nullptr;
  QPushButton* typeSelectBut_ = nullptr;
  QLabel* openImageV_ = nullptr;
  QLabel* problemLabel_ = nullptr;
  bool isPopSortWin_ = false;
  int popUpDelayMs_ = 2000;
  QPointer<FormatTypeViewController> formatTypeVC_;
  QPointer<MAAttachedWindow> sortAttachedWindow_;
  MakeSureFormatVCDelegate* delegate_ = nullptr;
  NameCheck nameCheck_;
};
