#pragma once
#include <QWidget>

class TCImageButton;

// Told which tab was chosen. Optional.
class CustemSegmentVCDelegate {
 public:
  virtual ~CustemSegmentVCDelegate() = default;
  virtual void segmentSelectWithIndex(int index) { (void)index; }
};

// The uninstaller's three tabs (Applications, Widgets, Plug-ins) as three image buttons whose
// identifiers are "0", "1" and "2". The tabs answer only while editing is on (off at start, so
// that nothing switches before the first scan has ended).
class CustemSegmentVC : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kTabWidth = 120;
  static constexpr int kTabHeight = 32;
  static constexpr int kGap = 6;

  explicit CustemSegmentVC(QWidget* parent = nullptr);
  void setDelegate(CustemSegmentVCDelegate* d) { delegate_ = d; }
  void setSegmentEndit(bool enabled) { isEndit_ = enabled; }
  bool isEndit() const { return isEndit_; }

  // The action of the three buttons; sender is one of them.
  void buttonSelectAction(TCImageButton* sender);

  TCImageButton* tab(int i) const { return tabs_[i]; }
  // The index whose "_sel" image shows.
  int shownIndex() const { return shown_; }

 private:
  void show(int index);

  TCImageButton* tabs_[3] = {};
  CustemSegmentVCDelegate* delegate_ = nullptr;
  bool isEndit_ = false;
  int shown_ = 0;
};
