#pragma once
#include "DialogViewController.h"

#include <QStringList>

class QLabel;
class TextImageButton;

// The end of a clean: done, or which items could not be cleaned. "OK" closes it.
class CleanerInterEndViewController : public DialogViewController {
  Q_OBJECT
 public:
  // inUse: "<browser>: <item>" for every item a running browser held; notCleaned: "<browser>:
  // <item> (<reason>)" for every other item whose data stayed; profiles: "<browser>: <profile>
  // cleaned; N other profiles left as they are" for every browser that keeps other profiles.
  explicit CleanerInterEndViewController(const QStringList& inUse = {}, const QStringList& notCleaned = {},
                                         const QStringList& profiles = {}, QWidget* parent = nullptr);
  void closeWindow() { closeDialog(); }
  TextImageButton* closeButton() const { return closeButton_; }
  QLabel* titleLabel() const { return titleLabel_; }
  QLabel* textLabel() const { return textLabel_; }
  // The items not cleaned; none when every item was.
  QLabel* listLabel() const { return listLabel_; }
  // Apart from them, which profile each browser had cleaned and how many it keeps besides; none
  // when no browser keeps others.
  QLabel* profileLabel() const { return profileLabel_; }

 private:
  TextImageButton* closeButton_ = nullptr;
  QLabel* titleLabel_ = nullptr;
  QLabel* textLabel_ = nullptr;
  QLabel* listLabel_ = nullptr;
  QLabel* profileLabel_ = nullptr;
};
