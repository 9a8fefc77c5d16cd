#pragma once
#include "DialogViewController.h"

#include <QUrl>
#include <functional>

class QLabel;
class TextImageButton;

// The notice that refuses Erase Hard Drive on the volume the running system lives on, and points
// to Erase Files and Erase Free Space instead.
class SystemEraserViewController : public DialogViewController {
  Q_OBJECT
 public:
  using UrlOpener = std::function<bool(const QUrl&)>;
  explicit SystemEraserViewController(QWidget* parent = nullptr);

  void okButtonAction() { closeDialog(); }
  void linkButtonAction();
  // Line spacing 1.5; the tool names white and bold at 14, the guide link underlined and blue.
  void setNodeLabelStyle();
  // Says diskutil's own reason in place of the general one (a volume can be the system's for more
  // than being the one it starts from).
  void setReason(const QString& reason);
  QString nodeText() const { return nodeText_; }
  void setUrlOpener(UrlOpener opener) { openUrl_ = std::move(opener); }

  TextImageButton* okButton() const { return okButton_; }
  QLabel* nodeLabel() const { return nodeLabel_; }

 private:
  TextImageButton* okButton_ = nullptr;
  QLabel* nodeLabel_ = nullptr;
  QString nodeText_;
  UrlOpener openUrl_;
};
