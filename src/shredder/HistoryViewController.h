#pragma once
#include "DoDataBase.h"
#include "ExportViewController.h"
#include "HistoryDeleteTextFieldCell.h"

#include <QMap>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>

class QLabel;
class JXCustomOutlineView;
class QStandardItemModel;
class TextImageButton;

// Told when the history panel wants to be put away ("Close", "OK", "Empty All"). Optional.
class HistoryVCDelegate {
 public:
  virtual ~HistoryVCDelegate() = default;
  virtual void closeHistoryView() {}
};

// The erasure-history panel that the shredder and the wipe screen slide in over themselves. It
// lists every recorded run, newest first, as an outline: a row per run with its lines below it
// (caption line first). The chosen run's row offers export (an XHTML page at a place the user
// picks) and delete; "Empty All" deletes every run. Export and delete act on the run whose row was
// clicked.
//
// The opener sizes the panel to its container, adds it there, sets the type and calls
// getEraserHistory().
class HistoryViewController : public QWidget, public HistoryDeleteTextFieldCellDelegate {
  Q_OBJECT
 public:
  // Column order of the outline; their identifiers are "Name", "Type" and "State".
  enum Column { kName = 0, kType = 1, kState = 2 };

  // Asks where to save: a path, or empty for cancel. Gets the folder to start in and the proposed
  // file name.
  using SavePathChooser = std::function<QString(QWidget* parent, const QString& folder, const QString& name)>;
  // Asks whether the file at path (the exact name that will be written) may be replaced.
  using ReplaceAsker = std::function<bool(QWidget* parent, const QString& path)>;

  explicit HistoryViewController(QWidget* parent = nullptr);

  void setDelegate(HistoryVCDelegate* d) { delegate_ = d; }
  HistoryVCDelegate* delegate() const { return delegate_; }
  // "WipeFile" or "WipeVolume": who opened the panel. The panel lists runs of both types.
  void setTypeStr(const QString& type) { typeStr_ = type; }
  QString typeStr() const { return typeStr_; }

  // (Re)loads the runs from the history database.
  void getEraserHistory();
  void emptyAllButtonAction();
  void closeButtonAction();
  void clickExportWithDate(const QString& key) override;
  void clickDeleteWithDate(const QString& key) override;
  // Asks for a place and writes the chosen run there; shows the export notice, or says that the
  // export failed.
  void getHistorySavePath();
  // Writes the chosen run as a page at path, with the invoking user's rights and never through a
  // link; false when it could not be written (exportFailure() says why). An existing regular file
  // is replaced only with replace.
  bool writeHTML(const QString& path, bool replace = false);
  QString exportFailure() const { return exportFailure_; }
  // The outline's selection rule: the row becomes the highlighted one, a run row the chosen run.
  void outlineViewShouldSelectItem(const QModelIndex& index);

  // Tests and other front ends replace the save dialog.
  void setSavePathChooser(SavePathChooser chooser) { chooseSavePath_ = std::move(chooser); }
  void setReplaceAsker(ReplaceAsker asker) { askReplace_ = std::move(asker); }
  // The current time, for the proposed file name.
  void setClockForTesting(std::function<QDateTime()> clock) { clock_ = std::move(clock); }

  // The lines of the runs read so far: a run's lines are read when it is opened or exported.
  const QMap<QString, QVector<HistoryLine>>& historyDic() const { return historyDic_; }
  // The time keys, newest first.
  const QStringList& historyAllArr() const { return historyAllArr_; }
  QString keyClickStr() const { return keyClickStr_; }
  JXCustomOutlineView* historyOutlineView() const { return historyOutlineView_; }
  QStandardItemModel* model() const { return model_; }
  HistoryDeleteTextFieldCell* stateCell() const { return stateCell_; }
  QWidget* noView() const { return noView_; }
  QLabel* noTitleLabel() const { return noTitle_; }
  QLabel* noDetailLabel() const { return noDetail_; }
  QWidget* haveView() const { return haveView_; }
  TextImageButton* closeButton() const { return closeButton_; }
  TextImageButton* noCloseButton() const { return noCloseButton_; }
  TextImageButton* emptyAllButton() const { return emptyAllButton_; }
  // Says what went wrong with a delete, "Empty All" or a run's lines; empty otherwise.
  QLabel* statusLabel() const { return statusLabel_; }
  // The export notice last shown (null once it has closed).
  ExportViewController* exportViewController() const { return exportVC_; }

 protected:
  void paintEvent(QPaintEvent*) override;
  // The panel holds the keyboard while it shows: Escape and Enter put it away ("Close", or "OK"
  // when there is no history), as in every dialog; Tab cycles its controls. In the list of runs,
  // Enter exports the current row's run and Delete deletes it.
  void showEvent(QShowEvent*) override;
  void hideEvent(QHideEvent*) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent*) override;

 private:
  void rebuildModel();
  // Gives the standard and the result the width of their widest text, the items the rest.
  void shareColumns();
  QString defaultSaveFolder() const;
  // The run's lines, read once; null (and said) when the history could not be read.
  const QVector<HistoryLine>* linesOf(const QString& key);
  // Puts a run's lines in place of its placeholder when it is opened.
  void fillRun(const QModelIndex& index);
  static constexpr int kPlaceholderRole = Qt::UserRole + 40;

  QMap<QString, QVector<HistoryLine>> historyDic_;
  QStringList historyAllArr_;
  QStringList standards_;
  QStringList results_;
  QLabel* statusLabel_ = nullptr;
  QString keyClickStr_;
  QString typeStr_;
  bool rebuilding_ = false;
  HistoryVCDelegate* delegate_ = nullptr;
  JXCustomOutlineView* historyOutlineView_ = nullptr;
  QStandardItemModel* model_ = nullptr;
  HistoryDeleteTextFieldCell* stateCell_ = nullptr;
  QWidget* noView_ = nullptr;
  QLabel* noTitle_ = nullptr;
  QLabel* noDetail_ = nullptr;
  QWidget* haveView_ = nullptr;
  TextImageButton* closeButton_ = nullptr;
  TextImageButton* noCloseButton_ = nullptr;
  TextImageButton* emptyAllButton_ = nullptr;
  QPointer<ExportViewController> exportVC_;
  SavePathChooser chooseSavePath_;
  ReplaceAsker askReplace_;
  QString exportFailure_;
  std::function<QDateTime()> clock_;
};
