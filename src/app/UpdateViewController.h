#pragma once
#include "DialogViewController.h"

#include <QFont>
#include <QUrl>
#include <QVariantMap>
#include <functional>
#include <optional>

class QLabel;
class QScrollArea;
class TextImageButton;
class UpdateFetch;

// The update dialog: checks the network, fetches the remote update list ("IniURL") and shows one
// of its pages: checking, no network, up to date ("Finish"), or the new release with its notes,
// "Skip This Version" and "Install Now" (which opens "UpdateURL"). Every opening fetches anew;
// no choice is remembered. The notes come from the network and are shown as plain text.
class UpdateViewController : public DialogViewController {
  Q_OBJECT
 public:
  // CheckFailed: the network answers but the update list cannot be read, so nothing is known.
  enum class Page { Checking, NoNetwork, CheckFailed, NoUpdate, HaveUpdate };
  using UrlOpener = std::function<bool(const QUrl&)>;

  static constexpr int kNotesWidth = 374;
  static constexpr int kNotesMinHeight = 170;

  // Builds the pages and starts the fetch (awakeFromNib).
  explicit UpdateViewController(QWidget* parent = nullptr);

  void closeWindow() { closeDialog(); }
  void closeWindowAction() { closeDialog(); }
  // The network probe, then the remote list; answers arrive while the dialog's loop runs.
  void getVersionChange();
  // Compares the remote list with the local "VersionCheck" and shows the matching page.
  void whatIsNewVersionDiff(const std::optional<QVariantMap>& remote);
  // The height of a text laid out at a width in a font (no padding).
  static double heightForStringDrawing(const QString& text, const QFont& font, double width);
  void updateClickHereAction();

  void setUrlOpener(UrlOpener opener) { openUrl_ = std::move(opener); }

  // The page shown now.
  Page page() const;
  QWidget* checkProgressView() const { return checkProgressView_; }
  QWidget* noNetworkView() const { return noNetworkView_; }
  QWidget* checkFailedView() const { return checkFailedView_; }
  QWidget* noUpdateView() const { return noUpdateView_; }
  QWidget* haveUpdateView() const { return haveUpdateView_; }
  QLabel* titleLable() const { return titleLable_; }
  QLabel* versionLabel() const { return versionLabel_; }
  QLabel* titleLabel() const { return titleLabel_; }
  QScrollArea* changeValueScrollView() const { return changeValueScrollView_; }
  QWidget* showVersionScrollView() const { return showVersionScrollView_; }
  // The note labels, first to last.
  QList<QLabel*> noteLabels() const;
  TextImageButton* proClose() const { return proClose_; }
  TextImageButton* noNetClose() const { return noNetClose_; }
  TextImageButton* noUpdateClose() const { return noUpdateClose_; }
  TextImageButton* haveClose() const { return haveClose_; }
  TextImageButton* updateButton() const { return updateButton_; }

  // Escape on the new release's page closes it as "Skip This Version" does (nothing is installed).
  QAbstractButton* escapeButton() const override;

 private:
  void awakeFromNib();
  QWidget* smallPage(const QString& icon, const QString& title, const QString& text, const QString& button,
                     TextImageButton** closeButton);
  void showPage(Page page);

  QWidget* checkProgressView_ = nullptr;
  QWidget* noNetworkView_ = nullptr;
  QWidget* checkFailedView_ = nullptr;
  QWidget* noUpdateView_ = nullptr;
  QWidget* haveUpdateView_ = nullptr;
  QLabel* titleLable_ = nullptr;
  QLabel* versionLabel_ = nullptr;
  QScrollArea* changeValueScrollView_ = nullptr;
  QWidget* showVersionScrollView_ = nullptr;
  QLabel* titleLabel_ = nullptr;
  QWidget* titleBarView_ = nullptr;
  TextImageButton* proClose_ = nullptr;
  TextImageButton* noNetClose_ = nullptr;
  TextImageButton* checkFailedClose_ = nullptr;
  TextImageButton* noUpdateClose_ = nullptr;
  TextImageButton* haveClose_ = nullptr;
  TextImageButton* updateButton_ = nullptr;
  UpdateFetch* fetch_ = nullptr;
  UrlOpener openUrl_;
};
