#pragma once
#include <QString>
#include <QWidget>

class QAbstractButton;
class RadioImageButton;
class TextImageButton;

// Told when the level panel wants to be put away (after "Save" or "Cancel"). Optional.
class SetEraserLevelVCDelegate {
 public:
  virtual ~SetEraserLevelVCDelegate() = default;
  virtual void closeSetEraserLevelView() {}
};

// The erasure-level panel that the shredder and the wipe screen slide in over themselves: five
// radio buttons for the pass counts 1, 2, 3, 7 and 35, each named after its standard. Only "Save"
// stores the level (user default "EraserTimes"); a radio click alone changes nothing stored.
//
// The opener sizes the panel to its container, adds it there and calls setEraserLevelSelect().
class SetEraserLevelVC : public QWidget {
  Q_OBJECT
 public:
  explicit SetEraserLevelVC(QWidget* parent = nullptr);

  // What a level does, as its button says under the standard's name: "Files: 3 passes, then zeros
  // · Free space: 3 passes of zeros".
  static QString levelEffect(int level);

  void setDelegate(SetEraserLevelVCDelegate* d) { delegate_ = d; }
  SetEraserLevelVCDelegate* delegate() const { return delegate_; }

  // The action of the five radio buttons: marks the sender's level.
  void buttonAction(QAbstractButton* sender);
  // Marks the button of that level ("1", "2", "3", "7", "35"); any other text marks none.
  void setLevelStr(const QString& level);
  // Marks the stored level.
  void setEraserLevelSelect();
  // Stores the marked level, then closes as "Cancel" does. With no level marked nothing is stored.
  void saveButtonAction();
  void cancelButtonAction();

  QString eraserLevel() const { return eraserLevel_; }
  // The radio button of a level text, or null.
  RadioImageButton* levelButton(const QString& level) const;
  TextImageButton* cancelButton() const { return cancelButton_; }
  TextImageButton* saveButton() const { return saveButton_; }

 protected:
  void paintEvent(QPaintEvent*) override;
  // The panel is a sheet: it holds the keyboard while it shows (Tab cycles its controls), Escape
  // cancels and Enter saves, also with a level focused (Space picks a level).
  void showEvent(QShowEvent*) override;
  void hideEvent(QHideEvent*) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  QString eraserLevel_;
  RadioImageButton* buttons_[5] = {};
  TextImageButton* cancelButton_ = nullptr;
  TextImageButton* saveButton_ = nullptr;
  SetEraserLevelVCDelegate* delegate_ = nullptr;
};
