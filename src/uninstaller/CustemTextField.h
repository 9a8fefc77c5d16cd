#pragma once
#include <QLineEdit>

// Told when a CustemTextField takes the keyboard focus. Optional.
class CustemTextFieldDelegate {
 public:
  virtual ~CustemTextFieldDelegate() = default;
  virtual void beginToEnditForTextField() {}
};

// The uninstaller's search field: a line edit that tells its listener when editing begins.
// Taking and leaving the focus are always allowed.
class CustemTextField : public QLineEdit {
  Q_OBJECT
 public:
  explicit CustemTextField(QWidget* parent = nullptr);
  void setCTdelegate(CustemTextFieldDelegate* d) { ctDelegate_ = d; }
  CustemTextFieldDelegate* cTdelegate() const { return ctDelegate_; }

 protected:
  void focusInEvent(QFocusEvent* e) override;

 private:
  CustemTextFieldDelegate* ctDelegate_ = nullptr;
};
