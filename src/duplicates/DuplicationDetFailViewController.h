#pragma once
#include "DialogViewController.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class QLabel;
class QTreeWidget;
class TextImageButton;

// A removal that did not remove everything, or was cancelled: every ticked copy that stayed, with
// the reason; "OK" closes.
class DuplicationDetFailViewController : public DialogViewController {
  Q_OBJECT
 public:
  explicit DuplicationDetFailViewController(QWidget* parent = nullptr);
  void setFailNode(const QString& text);
  void setTitle(const QString& text);
  QString failNodeText() const;
  // The copies that stayed (as shown, why); the dialog grows to list them.
  void setStayedFiles(const QList<QPair<QString, QString>>& stayed);
  // "path: reason", one per copy listed.
  QStringList stayedLines() const;
  QTreeWidget* stayedList() const { return list_; }
  void closeWindow() { closeDialog(); }
  TextImageButton* failViewOkBut() const { return failViewOkBut_; }

 private:
  QLabel* title_ = nullptr;
  QLabel* failNode_ = nullptr;
  QTreeWidget* list_ = nullptr;
  TextImageButton* failViewOkBut_ = nullptr;
};
