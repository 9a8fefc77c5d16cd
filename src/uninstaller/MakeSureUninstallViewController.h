#pragma once
#include "AMAppItem.h"
#include "AsMDeleteExecutor.h"
#include "CustemOutlineView.h"
#include "TextImageButton.h"
#include "DialogViewController.h"
#include "UninstallGroupsModel.h"
#include "UninstallProgressViewController.h"

#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QScrollArea>
#include <QSet>
#include <memory>

// Told about the uninstall the confirmation sheet runs. Optional.
class MakeSureUninstallVCDelegate {
 public:
  virtual ~MakeSureUninstallVCDelegate() = default;
  // The removal is about to start (the screen locks the sidebar).
  virtual void uninstallWillStart() {}
  // The removal has ended and its progress sheet closed.
  virtual void completeCleanRelatedFiles() {}
};

// The confirmation of an uninstall and the run that follows it. The controller outlives its
// sheet (the dialog host deletes the sheet's view when it closes): it shows the groups with every
// item ticked, and on "Uninstall" closes the sheet, hands the ticked items to the executor, shows
// the progress sheet and counts the executor's reports. The end view shows once the executor has
// said it finished, with the success text only when every item went.
class MakeSureUninstallViewController : public QObject,
                                        public AsMDeleteExecutorDelegate,
                                        public UninstallProgressDelegate {
  Q_OBJECT
 public:
  static constexpr int kWidth = 620;
  static constexpr int kHeight = 420;

  explicit MakeSureUninstallViewController(QObject* parent = nullptr);
  ~MakeSureUninstallViewController() override;

  void setAllRelaltedFiles(const QList<QList<AMAppItemPtr>>& groups);
  void setDelegate(MakeSureUninstallVCDelegate* d) { delegate_ = d; }
  // The window the progress sheet attaches to.
  void setMainWindow(QWidget* w) { mainWindow_ = w; }
  // The sheet's view, made on first call; the dialog host takes it over.
  DialogViewController* view();

  // Actions.
  void clickedDeleteBtn();
  void clickedCancelBtn();
  void openOrClose(const QModelIndex& index);
  void selectRemoveLanguage(const QModelIndex& index);
  void closeWindow();
  void doRemove();
  void showProgress();
  void uninstallEnd() override;
  // Disables Uninstall; nothing calls it.
  void sohwSystemNode();

  // The executor's reports.
  void deleteRelatedFile(const AMAppItemPtr& item) override;
  void deleteRelatedFileFail(const AMAppItemPtr& item) override;
  void deleteFinished() override;
  void packageProgress(const QString& package, int percent) override;
  // What stayed after the run, one line each: the item and why.
  const QStringList& stayed() const { return stayed_; }

  // State, for the screen and tests.
  bool isRunning() const { return running_; }
  bool isFail() const { return isFail_; }
  int allSelectCount() const { return allSelectCount_; }
  int deleteCount() const { return deleteCount_; }
  uint64_t totalSize() const { return totalSize_; }
  // Items the executor reported gone.
  const QList<AMAppItemPtr>& deletedItems() const { return deleted_; }
  const QList<AMAppItemPtr>& selectDeletePath() const { return model_->ticked(); }
  const QList<AMAppItemPtr>& selectedRelatedFiles() const { return selectedRelatedFiles_; }
  UninstallGroupsModel* model() const { return model_; }
  CustemOutlineView* outlineView() const { return outlineView_; }
  TextImageButton* cancelButton() const { return cancelButton_; }
  TextImageButton* uninstallButton() const { return uninstallButton_; }
  QLabel* refusalLabel() const { return refusalLabel_; }
  // Holds refusalLabel, scrolling when the reasons are longer than it shows.
  QScrollArea* refusalArea() const { return refusalArea_; }
  UninstallProgressViewController* uninstallPVC() const { return uninstallPVC_; }
  // Tests: the pause between closing the sheet and starting the removal.
  void setRemoveDelayForTesting(int ms) { removeDelayMs_ = ms; }

 private:
  void buildView();
  void report(const AMAppItemPtr& item, bool ok);
  void changeUninstallButton();
  // Gives the refusal reasons the height they need, up to a few lines, taken from the list.
  void layOutRefusals();

  MakeSureUninstallVCDelegate* delegate_ = nullptr;
  UninstallGroupsModel* model_;
  QPointer<QWidget> mainWindow_;
  QPointer<DialogViewController> view_;
  QPointer<CustemOutlineView> outlineView_;
  QPointer<TextImageButton> cancelButton_;
  QPointer<TextImageButton> uninstallButton_;
  QPointer<QLabel> refusalLabel_;
  QPointer<QScrollArea> refusalArea_;
  QPointer<UninstallProgressViewController> uninstallPVC_;
  std::unique_ptr<AsMDeleteExecutor> deleteExecutor_;
  QList<AMAppItemPtr> selectedRelatedFiles_;
  QList<AMAppGroup> selectedGroups_;
  QList<AMAppItemPtr> deleted_;
  QString lastPath_;
  QStringList stayed_;
  int packageItems_ = 0;
  int allSelectCount_ = 0;
  int deleteCount_ = 0;
  uint64_t totalSize_ = 0;
  bool isFail_ = false;
  bool running_ = false;
  bool finished_ = false;
  bool ended_ = false;
  int removeDelayMs_ = 500;
};
