#pragma once
#include <QComboBox>
#include <QPointer>

class QAbstractItemDelegate;
class QAbstractItemModel;

// A combo box with a drawn face (LMComboBoxCell) whose pop-up list can take an item delegate and
// a model of the owner's choosing, applied each time the list opens.
class LMComboBox : public QComboBox {
  Q_OBJECT
 public:
  explicit LMComboBox(QWidget* parent = nullptr);
  // The pop-up's window while it is open; null otherwise.
  QWidget* comboBoxPopUpWindow() const;
  bool isPopUpOpen() const { return m_isPopUpOpen_; }
  void setTableViewDelegate(QAbstractItemDelegate* d) { tableViewDelegate_ = d; }
  QAbstractItemDelegate* tableViewDelegate() const { return tableViewDelegate_; }
  void setTableViewDataSource(QAbstractItemModel* m) { tableViewDataSource_ = m; }
  QAbstractItemModel* tableViewDataSource() const { return tableViewDataSource_; }

  void showPopup() override;
  void hidePopup() override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void applyTableViewDelegate();
  bool m_isPopUpOpen_ = false;
  QPointer<QAbstractItemDelegate> tableViewDelegate_;
  QPointer<QAbstractItemModel> tableViewDataSource_;
};
