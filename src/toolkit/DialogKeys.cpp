#include "DialogKeys.h"

#include "FocusChain.h"
#include "ImageStateButton.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <algorithm>

namespace DialogKeys {
namespace {

bool takesClicks(const QAbstractButton* b, const QWidget* panel) {
  if (!b->isVisibleTo(panel) || !b->isEnabled()) return false;
  const auto* image = qobject_cast<const ImageStateButton*>(b);
  return !image || image->buttonEnabled();
}

QList<QAbstractButton*> buttons(const QWidget* panel) {
  QList<QAbstractButton*> out;
  for (QAbstractButton* b : panel->findChildren<QAbstractButton*>())
    if (takesClicks(b, panel)) out << b;
  return out;
}

QAbstractButton* titled(const QList<QAbstractButton*>& list, std::initializer_list<const char*> titles) {
  for (const char* t : titles)
    for (QAbstractButton* b : list)
      if (b->text() == QLatin1String(t)) return b;
  return nullptr;
}

bool isPrimary(const QAbstractButton* b) {
  const auto* image = qobject_cast<const ImageStateButton*>(b);
  if (!image) return false;
  const QString normal = image->imageName(ImageStateButton::kNormal);
  return normal == QLatin1String("btn_pril_normal") || normal == QLatin1String("btn_main");
}

// Widgets that give Enter a meaning of their own.
bool ownsEnter(const QWidget* w) {
  return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractItemView*>(w) ||
         qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QComboBox*>(w) ||
         qobject_cast<const QTextEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w);
}

bool isEnter(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

// The serial of the last Enter press after a release, and whether that key is still down.
quint64 enterPress = 0;
bool enterDown = false;
constexpr char kPressAtShow[] = "enterPressAtShow";

}  // namespace

void noteKey(const QKeyEvent* event) {
  if (!isEnter(event->key()) || event->isAutoRepeat()) return;
  if (event->type() == QEvent::KeyPress) {
    // A press with no release since the last one is the same key held (a repeat not marked as one).
    if (!enterDown) ++enterPress;
    enterDown = true;
  } else if (event->type() == QEvent::KeyRelease) {
    enterDown = false;
  }
}

void noteShown(QWidget* panel) { panel->setProperty(kPressAtShow, enterDown ? enterPress : quint64(0)); }

bool isHeldOver(const QWidget* panel, const QKeyEvent* event) {
  if (event->isAutoRepeat()) return true;
  if (!isEnter(event->key())) return false;
  const quint64 atShow = panel->property(kPressAtShow).toULongLong();
  return atShow != 0 && enterDown && atShow == enterPress;
}

QAbstractButton* escapeButton(const QWidget* panel) {
  const QList<QAbstractButton*> list = buttons(panel);
  if (QAbstractButton* cancel = titled(list, {"Cancel"})) return cancel;
  return titled(list, {"Close", "OK", "Done", "Finish"});
}

QAbstractButton* enterButton(const QWidget* panel) {
  const QList<QAbstractButton*> list = buttons(panel);
  QAbstractButton* primary = nullptr;
  int primaries = 0;
  for (QAbstractButton* b : list)
    if (isPrimary(b) && b->text() != QLatin1String("Cancel")) primary = b, ++primaries;
  if (primaries == 1) return primary;
  return titled(list, {"OK", "Done", "Save", "Finish", "Close"});
}

bool handle(const QWidget* panel, QKeyEvent* event, QAbstractButton* escape, QAbstractButton* enter) {
  if (event->modifiers() & ~(Qt::KeypadModifier)) return false;
  if ((event->key() == Qt::Key_Escape || isEnter(event->key())) && isHeldOver(panel, event)) {
    // Used up: a held key neither presses a button here nor falls through to the window behind.
    event->accept();
    return true;
  }
  QAbstractButton* target = nullptr;
  if (event->key() == Qt::Key_Escape) {
    target = escape;
  } else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    QWidget* focus = QApplication::focusWidget();
    const bool inside = focus && panel->isAncestorOf(focus);
    if (inside && ownsEnter(focus)) return false;
    auto* focused = inside ? qobject_cast<QAbstractButton*>(focus) : nullptr;
    // A choice leaves Enter to the dialog's action.
    if (focused && (focused->isCheckable() || focused->property(FocusChain::kEnterPassesOn).toBool())) focused = nullptr;
    target = focused && takesClicks(focused, panel) ? focused : enter;
  } else {
    return false;
  }
  if (!target || !takesClicks(target, panel)) return false;
  event->accept();
  target->click();
  return true;
}

void sortByReading(QList<QWidget*>& list, const QWidget* within) {
  const auto box = [within](const QWidget* w) { return QRect(w->mapTo(within, QPoint(0, 0)), w->size()); };
  const auto middleY = [&](const QWidget* w) { const QRect r = box(w); return r.top() + r.height() / 2; };
  const auto middleX = [&](const QWidget* w) { const QRect r = box(w); return r.left() + r.width() / 2; };
  std::stable_sort(list.begin(), list.end(), [&](const QWidget* a, const QWidget* b) { return middleY(a) < middleY(b); });
  // A row: controls whose middles lie level with its first one's, within half the smaller height
  // (a tall button and a small icon button beside it read as one row; a list below a header does
  // not join the header's).
  for (qsizetype start = 0; start < list.size();) {
    const QWidget* first = list[start];
    qsizetype end = start + 1;
    while (end < list.size() &&
           middleY(list[end]) - middleY(first) <= std::max(8, std::min(first->height(), list[end]->height()) / 2))
      ++end;
    std::stable_sort(list.begin() + start, list.begin() + end,
                     [&](const QWidget* a, const QWidget* b) { return middleX(a) < middleX(b); });
    start = end;
  }
}

void orderTabsByLayout(QWidget* panel) {
  QList<QWidget*> list;
  for (QWidget* w : panel->findChildren<QWidget*>())
    if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(panel) && w->isEnabled()) list << w;
  sortByReading(list, panel);
  for (qsizetype i = 1; i < list.size(); ++i) QWidget::setTabOrder(list[i - 1], list[i]);
}

}  // namespace DialogKeys
