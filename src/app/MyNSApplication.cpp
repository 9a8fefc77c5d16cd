/*
 * Installs the application style at construction. Before normal delivery, it turns Ctrl editing
 * shortcuts into calls of same-named methods on the focused widget.
 */
#include "MyNSApplication.h"

#include "AppStyle.h"

#include <QKeyEvent>
#include <QMetaObject>
#include <QWidget>

MyNSApplication::MyNSApplication(int& argc, char** argv) : QApplication(argc, argv) {
  AppStyle::install(*this, AppStyle::Sheet::Later);
}

const char* MyNSApplication::editingActionFor(int key, Qt::KeyboardModifiers modifiers) {
  const Qt::KeyboardModifiers m = modifiers & ~Qt::KeypadModifier;
  if (m == Qt::ControlModifier) {
    switch (key) {
      case Qt::Key_X: return "cut";
      case Qt::Key_C: return "copy";
      case Qt::Key_V: return "paste";
      case Qt::Key_Z: return "undo";
      case Qt::Key_A: return "selectAll";
      default: return nullptr;
    }
  }
  // Redo needs Ctrl and Shift but, unlike the five above, accepts further modifiers too.
  if ((m & Qt::ControlModifier) && (m & Qt::ShiftModifier) && key == Qt::Key_Z) return "redo";
  return nullptr;
}

bool MyNSApplication::notify(QObject* receiver, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (const char* action = editingActionFor(key->key(), key->modifiers())) {
      QWidget* target = focusWidget();
      // Only delivery to the focused widget itself is intercepted. A widget without a no-argument
      // method of that name gets the key as usual.
      if (target && target == receiver && target->metaObject()->indexOfMethod(QByteArray(action) + "()") >= 0 &&
          QMetaObject::invokeMethod(target, action)) {
        return true;
      }
    }
  }
  return QApplication::notify(receiver, event);
}
