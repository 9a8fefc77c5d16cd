#pragma once
#include "DialogViewController.h"
#include "TabBarView.h"

class ProgressView;
class QLabel;
class QPlainTextEdit;
class TextImageButton;

// Told when the user closes the progress sheet (OK or the title strip's close button). Optional.
class UninstallProgressDelegate {
 public:
  virtual ~UninstallProgressDelegate() = default;
  virtual void uninstallEnd() {}
};

// The progress of an uninstall: the bar and the path in hand, then the end view with the freed
// size and "OK". The sheet cannot be closed before the end view shows, since the removal it
// reports on is still running.
class UninstallProgressViewController : public DialogViewController, public TabBarVDelegate {
  Q_OBJECT
 public:
  static constexpr int kWidth = 560;
  static constexpr int kHeight = 240;

  explicit UninstallProgressViewController(QWidget* parent = nullptr);
  void setDelegate(UninstallProgressDelegate* d) { delegate_ = d; }

  // At 100 or more the bar gives way to the end view.
  void changeProgressValue(int percent, const QString& path);
  // The success text with the freed size (a text that carries its own unit, "1.50 MB").
  void changeLabel(const QString& freedSize);
  // The failure text: some items could not be removed.
  void changeFailLabel(const QString& freedSize);
  // Lists each item that stayed, with why, under the failure text.
  void setStayed(const QStringList& lines);
  void okButtonAction();
  void closeWindowAction() override;
  void closeWindow() { closeDialog(); }

  static QString successText(const QString& freedSize);
  static QString failureText(const QString& freedSize);

  bool isEnded() const { return ended_; }
  bool isFailed() const { return failed_; }
  TabBarView* tabBarView() const { return tabBarView_; }
  ProgressView* progressBar() const { return progressBar_; }
  QWidget* progressView() const { return progressView_; }
  QWidget* endView() const { return endView_; }
  QLabel* pathLabel() const { return pathLabel_; }
  QLabel* titleLabel() const { return titleLabel_; }
  QLabel* messageLabel() const { return messageLabel_; }
  QPlainTextEdit* stayedView() const { return stayedView_; }
  TextImageButton* okButton() const { return okButton_; }

 private:
  void showEnd();

  UninstallProgressDelegate* delegate_ = nullptr;
  TabBarView* tabBarView_ = nullptr;
  QWidget* progressView_ = nullptr;
  QWidget* endView_ = nullptr;
  ProgressView* progressBar_ = nullptr;
  QLabel* pathLabel_ = nullptr;
  QLabel* titleLabel_ = nullptr;
  QLabel* messageLabel_ = nullptr;
  QLabel* endIcon_ = nullptr;
  QPlainTextEdit* stayedView_ = nullptr;
  TextImageButton* okButton_ = nullptr;
  bool ended_ = false;
  bool failed_ = false;
  bool told_ = false;
};
