#pragma once
#include "LComboBoxSubView.h"

#include <QMenu>
#include <QPointer>
#include <QWidget>

class QLabel;

class TCImageButton;
class TextImageButton;

// Told when "Copy All Files" is picked and when "Select" is pressed.
class LComboBoxDelegate {
 public:
  virtual ~LComboBoxDelegate() = default;
  virtual void changeSelectCopyType() {}
  virtual void doShowSearchView() {}
};

// The copy-mode chooser: "Copy All Files" (mode 0) or "Copy Some Files" (mode 1, which shows
// the "Select" button that opens the file chooser).
class LComboBox : public QWidget, public LComboBoxSubViewDelegate {
  Q_OBJECT
 public:
  explicit LComboBox(QWidget* parent = nullptr);
  void setLconboBoxDelegate(LComboBoxDelegate* d) { delegate_ = d; }

  void setStrLabelValue(const QString& text);
  void setlComboBoxEnde(bool enabled);
  void doSelect() override;
  void openMenu();
  void selectIndex(int tag);
  void changeSelectType(int type);
  void searchButtonAction();

  bool isCanOpen() const { return isCanOpen_; }
  int selectType() const { return type_; }
  QString labelText() const;
  QString iconName() const { return iconName_; }
  TextImageButton* searchButton() const { return searchButton_; }
  TCImageButton* openButton() const { return openButton_; }
  QMenu* menu() const { return menu_; }

 private:
  void setIcon(const QString& name);

  LComboBoxSubView* subView_ = nullptr;
  QLabel* strLabel_ = nullptr;
  QLabel* iconImageView_ = nullptr;
  TCImageButton* openButton_ = nullptr;
  TextImageButton* searchButton_ = nullptr;
  QPointer<QMenu> menu_;
  QString iconName_;
  int type_ = 0;
  bool isCanOpen_ = false;
  LComboBoxDelegate* delegate_ = nullptr;
};
