#pragma once
#include "DialogViewController.h"

#include <QStringList>

class QLabel;
class TextImageButton;

class MarkSureDeleteWCDelegate {
 public:
  virtual ~MarkSureDeleteWCDelegate() = default;
  virtual void deleteFileButtonAction() {}
};

// Asks before the ticked copies are removed: "Cancel" closes, "Continue" closes and goes on. It
// says what will happen: how many files go, and which files lose every copy.
class MarkSureDeleteVC : public DialogViewController {
  Q_OBJECT
 public:
  explicit MarkSureDeleteVC(QWidget* parent = nullptr);
  void setDelegate(MarkSureDeleteWCDelegate* d) { delegate_ = d; }
  // files: the ticked copies; wholeGroups: the names of the groups whose every copy is ticked;
  // partlyTicked: whether some group keeps a copy.
  void setRemoval(int files, const QStringList& wholeGroups, bool partlyTicked);
  QString text() const;
  void cancelButtonAction();
  void continueButtonAction();
  void closeWindow() { closeDialog(); }
  TextImageButton* cancelButton() const { return cancelButton_; }
  TextImageButton* continueButton() const { return continueButton_; }

  // Groups named in the text at most; the rest are counted.
  static constexpr int kNamedGroups = 6;

 private:
  MarkSureDeleteWCDelegate* delegate_ = nullptr;
  QLabel* text_ = nullptr;
  QLabel* groups_ = nullptr;
  TextImageButton* cancelButton_ = nullptr;
  TextImageButton* continueButton_ = nullptr;
};
