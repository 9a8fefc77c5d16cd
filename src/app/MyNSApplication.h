#pragma once
#include <QApplication>

// Sends Ctrl+X/C/V/Z/A to the focused widget as cut, copy, paste, undo and select all, and
// Ctrl+Shift+Z as redo, whichever widget has the focus.
class MyNSApplication : public QApplication {
  Q_OBJECT
 public:
  MyNSApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
  // The editing action a key press stands for, or nullptr.
  static const char* editingActionFor(int key, Qt::KeyboardModifiers modifiers);
};
