#pragma once
#include <QObject>
#include <QString>

// Window buttons that light together: the group counts how many of its buttons the pointer is
// inside and tells its buttons when that count changes.
class TCWindowButtonGroup : public QObject {
  Q_OBJECT
 public:
  static constexpr const char* kDefaultIdentifier = "com.tollam.TCImageWindow.defaultWindowButtonGroup";
  // One group per identifier for the whole process; an empty identifier means the default group.
  static TCWindowButtonGroup* groupWithIdentifier(const QString& identifier);

  QString identifier() const { return identifier_; }
  qint64 numberOfCaptures() const { return numberOfCaptures_; }
  // Negative counts are ignored; a change is announced.
  void setNumberOfCaptures(qint64 count);
  // These two change the count without announcing it.
  void didCaptureMousePointer() { ++numberOfCaptures_; }
  void didReleaseMousePointer() { if (numberOfCaptures_ > 0) --numberOfCaptures_; }
  bool shouldDisplayRollOver() const { return numberOfCaptures_ > 0; }
  void resetMouseCaptures() { setNumberOfCaptures(0); }

 Q_SIGNALS:
  // "TCWindowButtonGroupDidUpdateRolloverStateNotification"
  void didUpdateRolloverState(TCWindowButtonGroup* group);

 private:
  explicit TCWindowButtonGroup(const QString& identifier);
  QString identifier_;
  qint64 numberOfCaptures_ = 0;
};
