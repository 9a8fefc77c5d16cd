#pragma once
#include <QTreeView>

// The listener of a CustemOutlineView; the view sends it nothing.
class CustemOutlineViewDelegate {
 public:
  virtual ~CustemOutlineViewDelegate() = default;
};

// The disk-copy file tree and the uninstaller's related files: dark, a 26-point header, no
// platform selection highlight and no chosen-row paint of its own.
class CustemOutlineView : public QTreeView {
  Q_OBJECT
 public:
  static constexpr int kHeaderHeight = 26;
  explicit CustemOutlineView(QWidget* parent = nullptr);
  void setupHeaderCell();
  void setRowNum(int row) { rowNum_ = row; }
  int rowNum() const { return rowNum_; }
  void setListDelegate(CustemOutlineViewDelegate* d) { listDelegate_ = d; }
  CustemOutlineViewDelegate* listDelegate() const { return listDelegate_; }

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  CustemOutlineViewDelegate* listDelegate_ = nullptr;
  int rowNum_ = 0;
};
