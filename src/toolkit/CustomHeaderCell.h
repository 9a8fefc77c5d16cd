#pragma once
#include <QHeaderView>

// The header of every list: a dark strip (29/29/42) with titles in the light font at 12 in white
// at half opacity, from 8 points below the top. Pressed sections look like resting ones. Only the
// sort column (priority 0) shows its triangle and gives up 8 points of title width for it.
class CustomHeaderCell : public QHeaderView {
  Q_OBJECT
 public:
  explicit CustomHeaderCell(QWidget* parent = nullptr);
  // Stores both; no repaint is asked for.
  void setSortAscending(bool ascending, qint64 priority);
  bool ascending() const { return ascending_; }
  qint64 priority() const { return priority_; }

 protected:
  void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

 private:
  bool ascending_ = true;
  qint64 priority_ = 1;
};
