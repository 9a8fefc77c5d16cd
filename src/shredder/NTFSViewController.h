#pragma once
#include "DialogViewController.h"

#include <QColor>
#include <QUrl>
#include <functional>

class JXHandButton;
class QLabel;
class TextImageButton;

// The notice that refuses items and volumes on NTFS: this system cannot erase them reliably.
// Shown with presentDialog by the shredder and the wipe screen; "OK" closes it; its two links
// open the full guide and the page of the Windows edition in the user's browser.
class NTFSViewController : public DialogViewController {
  Q_OBJECT
 public:
  // How a link is opened; by default the workspace opens it as the invoking user.
  using UrlOpener = std::function<bool(const QUrl&)>;

  explicit NTFSViewController(QWidget* parent = nullptr);

  void okButtonAction() { closeDialog(); }
  void linkToHelpButtonAction();
  void linkToWinButtonAction();
  // The two label stylings: line spacing 1.21 and the link parts coloured (and underlined).
  void setLinkLabelStyle();
  void setTwoLinkLabelStyle();

  // The page a link path leads to on the maker's web site.
  static QUrl siteUrl(const QString& path);
  // Rich text for a plain text: line spacing, and the first occurrence of part coloured (and
  // underlined); a text without the part comes back escaped and otherwise unstyled.
  static QString styledText(const QString& text, double lineSpacing, const QString& part, const QColor& color,
                            bool underline);

  void setUrlOpener(UrlOpener opener) { openUrl_ = std::move(opener); }

  TextImageButton* okButton() const { return okButton_; }
  JXHandButton* linkToWinBut() const { return linkToWinBut_; }
  JXHandButton* linkeToHelp_1() const { return linkeToHelp_1_; }
  QLabel* twoNodeLabel() const { return twoNodeLabel_; }
  QLabel* nodeTLabel() const { return nodeTLabel_; }

 private:
  TextImageButton* okButton_ = nullptr;
  JXHandButton* linkToWinBut_ = nullptr;
  JXHandButton* linkeToHelp_1_ = nullptr;
  QLabel* twoNodeLabel_ = nullptr;
  QLabel* nodeTLabel_ = nullptr;
  QString twoNodeText_;
  QString nodeTText_;
  UrlOpener openUrl_;
};
