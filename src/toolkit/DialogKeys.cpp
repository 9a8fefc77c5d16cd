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

}  // namespace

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
  const auto at = [within](const QWidget* w) { return w->mapTo(within, QPoint(0, 0)); };
  std::stable_sort(list.begin(), list.end(), [&](const QWidget* a, const QWidget* b) { return at(a).y() < at(b).y(); });
  for (qsizetype start = 0; start < list.size();) {
    qsizetype end = start + 1;
    while (end < list.size() && at(list[end]).y() - at(list[start]).y() <= 8) ++end;
    std::stable_sort(list.begin() + start, list.begin() + end,
                     [&](const QWidget* a, const QWidget* b) { return at(a).x() < at(b).x(); });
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
