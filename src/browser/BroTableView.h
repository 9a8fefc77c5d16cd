#pragma once
#include <QTableView>

// The Browser Cleaner's two lists: no header, no platform highlight, and every row drawn first
// as a rounded strip (radius 8) from x = 0, 29/29/42, or 40/40/57 for the row drawn as chosen
// (rowNum, −1 for none).
class BroTableView : public QTableView {
  Q_OBJECT
 public:
  explicit BroTableView(QWidget* parent = nullptr);
  int rowNum() const { return rowNum_; }
  void setRowNum(int row);
  // Puts the keyboard's row back on the chosen row, after the model was reset.
  void keepCurrentRow();

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  int rowNum_ = -1;
};
