#include "FocusChain.h"

#include "DialogKeys.h"

#include "ImageStateButton.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QScrollArea>
#include <QSet>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <algorithm>

namespace FocusChain {
namespace {

constexpr char kHolds[] = "holdsFocus";
bool lastPressWasKey = false;

// Remembers, for a panel that holds the keyboard, what had the focus before it opened.
class Holder : public QObject {
 public:
  using QObject::QObject;
  QPointer<QWidget> before;
};

constexpr char kHolderName[] = "focusChainHolder";

Holder* holderOf(QWidget* panel) {
  for (QObject* c : panel->children())
    if (c->objectName() == QLatin1String(kHolderName)) return static_cast<Holder*>(c);
  auto* h = new Holder(panel);
  h->setObjectName(QLatin1String(kHolderName));
  return h;
}

int groupOf(const QWidget* w) {
  for (const QWidget* c = w; c; c = c->isWindow() ? nullptr : c->parentWidget()) {
    const QVariant g = c->property(kGroup);
    if (g.isValid()) return g.toInt();
  }
  return 1;
}

bool takesClicks(const QAbstractButton* b) {
  if (!b->isEnabled() || !b->isVisible()) return false;
  const auto* image = qobject_cast<const ImageStateButton*>(b);
  return !image || image->buttonEnabled();
}

// Reading order, then the groups (sidebar, screen, title row) in their order.
void sortByGroups(QList<QWidget*>& list, QWidget* window) {
  DialogKeys::sortByReading(list, window);
  const auto at = [window](const QWidget* w) { return w->mapTo(window, QPoint(0, 0)); };
  std::stable_sort(list.begin(), list.end(), [](const QWidget* a, const QWidget* b) { return groupOf(a) < groupOf(b); });
  // The title row's buttons sit at slightly different heights; they read as one row.
  const auto row = std::find_if(list.begin(), list.end(), [](const QWidget* w) { return groupOf(w) >= 2; });
  std::stable_sort(row, list.end(), [&](const QWidget* a, const QWidget* b) {
    return groupOf(a) != groupOf(b) ? groupOf(a) < groupOf(b) : at(a).x() < at(b).x();
  });
}

QWidget* focusOf(QWidget* window) {
  QWidget* f = QApplication::focusWidget();
  return f && f->window() == window ? f : window->focusWidget();
}

// A control the program put away under the keyboard (disabled or hidden while its job runs): Qt
// moves the focus on to the window's first stop, a sidebar tool. The control stays the keyboard's
// place until the user moves the focus: it gets the keyboard back when it can take it again, a
// dialog or panel opened meanwhile gives the keyboard back to it, and when it stays away the first
// control shown nearest to it in its screen takes the keyboard instead.
class PutAway : public QObject {
 public:
  using QObject::QObject;
  QPointer<QWidget> home;    // the control put away
  QPointer<QWidget> landed;  // where Qt moved the focus then

  void focusChanged(QWidget* old, QWidget* now) {
    // Qt moved the focus on within the window (a control losing it as it is destroyed sends it
    // nowhere, and its window may be half torn down).
    if (old && now && !old->isWindow() && (!old->isEnabled() || !old->isVisible()) && now->window() == old->window() &&
        now->window()->isVisible()) {
      // A control put away after another one keeps the first as the place to go back to.
      if (!home || old != landed) {
        home = old;
        shownBefore.clear();
        for (QWidget* w : stops(old->window())) shownBefore.insert(w);
      }
      landed = now;
      return;
    }
    if (home && now && now != landed && now->window() == home->window()) forget();
  }

  void forget() {
    home = nullptr;
    landed = nullptr;
    shownBefore.clear();
  }

  // Of the controls shown in area since the control was put away, the button (else the control)
  // nearest to where it was: what takes its place, as a scan's Clean takes Scan's.
  QWidget* takesPlaceOf(QWidget* area) const;

  // What has the keyboard in window for the user: the control put away while the focus waits
  // where Qt put it.
  QWidget* place(QWidget* window, QWidget* f) const {
    return home && landed && f == landed && home->window() == window ? home.data() : f;
  }

  // Something was shown or enabled: once the work of this turn is done, see whether the control
  // (or its screen) can take the keyboard back.
  void somethingChanged() {
    if (!home || queued) return;
    queued = true;
    QTimer::singleShot(0, this, [this] {
      queued = false;
      tryGiveBack();
    });
  }

 private:
  bool queued = false;
  // The stops there were when the control was put away: what the job shows afterwards is new.
  QSet<const QWidget*> shownBefore;

  void tryGiveBack() {
    if (!home || !landed || QApplication::focusWidget() != landed) return;
    if (isStop(home)) {
      QWidget* to = home;
      forget();
      to->setFocus(Qt::OtherFocusReason);
      return;
    }
    // The control stays away: what takes its place in the area around it, short of the area that
    // also holds where the focus waits (the window around both, with its sidebar).
    for (QWidget* area = home->parentWidget(); area && !area->isWindow() && !area->isAncestorOf(landed);
         area = area->parentWidget()) {
      if (!isInView(area)) continue;
      if (QWidget* near = takesPlaceOf(area)) {
        forget();
        near->setFocus(Qt::OtherFocusReason);
        return;
      }
    }
  }
};

// Null once the application is closing down.
PutAway* putAway() {
  static QPointer<PutAway> tracker;
  if (!tracker && qApp && !QCoreApplication::closingDown()) {
    tracker = new PutAway(qApp);
    QObject::connect(qApp, &QApplication::focusChanged, tracker,
                     [](QWidget* old, QWidget* now) { tracker->focusChanged(old, now); });
  }
  return tracker;
}

// Enter presses the focused button; lists are one stop, and Space on one clicks its current row.
class Rules : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::Polish:
        if (auto* view = qobject_cast<QAbstractItemView*>(watched)) view->setTabKeyNavigation(false);
        break;
      case QEvent::MouseButtonPress:
        lastPressWasKey = false;
        break;
      case QEvent::Show:
      case QEvent::EnabledChange:
        if (PutAway* away = putAway()) away->somethingChanged();
        break;
      case QEvent::KeyRelease:
        DialogKeys::noteKey(static_cast<QKeyEvent*>(event));
        break;
      case QEvent::KeyPress:
        lastPressWasKey = true;
        DialogKeys::noteKey(static_cast<QKeyEvent*>(event));
        if (auto* view = qobject_cast<QAbstractItemView*>(watched)) {
          if (toFirstOrLastRow(view, static_cast<QKeyEvent*>(event))) return true;
          pressCurrentRow(view, static_cast<QKeyEvent*>(event));
          return false;
        }
        return pressOnEnter(watched, static_cast<QKeyEvent*>(event));
      default:
        break;
    }
    return false;
  }

 private:
  // Space on a list does to its current row what a click does (picks a volume, ticks an item);
  // the list's own handling of the key still follows.
  static void pressCurrentRow(QAbstractItemView* view, const QKeyEvent* k) {
    if (k->key() != Qt::Key_Space || k->modifiers() != Qt::NoModifier || k->isAutoRepeat()) return;
    if (view != QApplication::focusWidget() || !view->currentIndex().isValid()) return;
    if (view->property(kOwnsSpace).toBool()) return;
    const QModelIndex current = view->currentIndex();
    Q_EMIT view->pressed(current);
    Q_EMIT view->clicked(current);
  }

  // Home and End go to a list's first and last row, in a table as in a tree (a table alone would
  // go to the first and last column of the row).
  static bool toFirstOrLastRow(QAbstractItemView* view, const QKeyEvent* k) {
    if ((k->key() != Qt::Key_Home && k->key() != Qt::Key_End) || k->modifiers() != Qt::NoModifier) return false;
    if (!qobject_cast<QTableView*>(view)) return false;
    QKeyEvent rows(QEvent::KeyPress, k->key(), Qt::ControlModifier, k->text(), k->isAutoRepeat());
    QCoreApplication::sendEvent(view, &rows);
    return true;
  }

  static bool pressOnEnter(QObject* watched, QKeyEvent* k) {
    if (k->key() != Qt::Key_Return && k->key() != Qt::Key_Enter) return false;
    if (k->modifiers() & ~Qt::KeypadModifier) return false;
    auto* b = qobject_cast<QAbstractButton*>(watched);
    if (!b || b != QApplication::focusWidget()) return false;
    // A choice (a radio row, a tick box) leaves Enter to its panel.
    if (b->isCheckable() || b->property(kEnterPassesOn).toBool()) return false;
    if (!takesClicks(b)) return false;
    if (!k->isAutoRepeat()) {
      auto* tool = qobject_cast<QToolButton*>(b);
      if (tool && tool->menu() && tool->popupMode() != QToolButton::DelayedPopup)
        tool->showMenu();
      else
        b->click();
    }
    return true;
  }
};

}  // namespace

bool isInView(const QWidget* w) {
  if (!w || !w->isVisible()) return false;
  QRect r = w->rect();
  for (const QWidget* c = w; !c->isWindow(); c = c->parentWidget()) {
    const QWidget* p = c->parentWidget();
    if (!p) break;
    r = r.translated(c->pos()) & p->rect();
    if (r.isEmpty()) return false;
  }
  return !r.isEmpty();
}

bool isStop(const QWidget* w) {
  if (!w || w->isWindow() || !(w->focusPolicy() & Qt::TabFocus) || !w->isEnabled() || w->focusProxy()) return false;
  // A scroll area's controls are the stops; the area itself shows nothing when focused.
  if (qobject_cast<const QScrollArea*>(w)) return false;
  return isInView(w);
}

QWidget* holdingPanel(QWidget* window) {
  QWidget* found = nullptr;
  for (QWidget* w : window->findChildren<QWidget*>())
    if (w->property(kHolds).toBool() && w->window() == window && w->isVisible()) found = w;
  return found;
}

QList<QWidget*> stops(QWidget* window) {
  QWidget* root = holdingPanel(window);
  if (!root) root = window;
  QList<QWidget*> list;
  for (QWidget* w : root->findChildren<QWidget*>())
    if (w->window() == window && isStop(w)) list << w;
  sortByGroups(list, window);
  return list;
}

QWidget* firstStop(QWidget* area) {
  for (QWidget* w : stops(area->window()))
    if (area->isAncestorOf(w)) return w;
  return nullptr;
}

namespace {
// The stop inside area nearest to place, leaving out those in skip; with buttonsFirst, a button
// before any other control.
QWidget* nearestOf(QWidget* area, const QWidget* place, const QSet<const QWidget*>& skip, bool buttonsFirst) {
  QWidget* window = area->window();
  const QPoint from = place->mapTo(window, place->rect().center());
  QWidget* best = nullptr;
  qint64 bestDistance = 0;
  bool bestIsButton = false;
  for (QWidget* w : stops(window)) {
    if (skip.contains(w) || !area->isAncestorOf(w)) continue;
    const bool button = buttonsFirst && qobject_cast<QAbstractButton*>(w) != nullptr;
    const QPoint d = w->mapTo(window, w->rect().center()) - from;
    const qint64 distance = qint64(d.x()) * d.x() + qint64(d.y()) * d.y();
    if (!best || (button && !bestIsButton) || (button == bestIsButton && distance < bestDistance)) {
      best = w;
      bestDistance = distance;
      bestIsButton = button;
    }
  }
  return best;
}
}  // namespace

QWidget* nearestStop(QWidget* area, const QWidget* place) { return nearestOf(area, place, {}, false); }

namespace {
QWidget* PutAway::takesPlaceOf(QWidget* area) const {
  return home ? nearestOf(area, home, shownBefore, true) : nullptr;
}
}  // namespace

bool focusNext(QWidget* window, bool next) {
  const QList<QWidget*> list = stops(window);
  if (list.isEmpty()) return false;
  QWidget* f = focusOf(window);
  qsizetype i = list.indexOf(f);
  for (qsizetype k = 0; i < 0 && f && k < list.size(); ++k)
    if (list[k]->isAncestorOf(f)) i = k;
  const qsizetype n = list.size();
  const qsizetype to = i < 0 ? (next ? 0 : n - 1) : (i + (next ? 1 : n - 1)) % n;
  list[to]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
  return true;
}

QWidget* keyboardPlace(QWidget* window) {
  const PutAway* away = putAway();
  return away ? away->place(window, focusOf(window)) : focusOf(window);
}

void hold(QWidget* panel) {
  panel->setProperty(kHolds, true);
  QWidget* f = keyboardPlace(panel->window());
  if (f == panel || panel->isAncestorOf(f)) return;
  holderOf(panel)->before = f;
  // The panel itself, so that no control of it is pressed by Enter before the user picks one.
  panel->setFocus(Qt::OtherFocusReason);
}

void release(QWidget* panel) {
  panel->setProperty(kHolds, false);
  QWidget* f = keyboardPlace(panel->window());
  if (f != panel && !panel->isAncestorOf(f)) return;
  QWidget* before = holderOf(panel)->before;
  if (before && !panel->isAncestorOf(before) && giveBack(before)) return;
  // Nothing from before (the panel was opened with no control focused): the area around it.
  if (QWidget* around = panel->parentWidget(); around && giveBack(around)) return;
  if (QWidget* first = stops(panel->window()).value(0)) first->setFocus(Qt::OtherFocusReason);
}

bool giveBack(QWidget* home) {
  if (!home) return false;
  if (isStop(home)) {
    home->setFocus(Qt::OtherFocusReason);
    return true;
  }
  // A control put away by its job: what the job has shown in its place, when it has.
  const PutAway* away = putAway();
  for (QWidget* area = home; away && away->home == home && area && !area->isWindow(); area = area->parentWidget()) {
    if (!area->parentWidget() || !isInView(area)) continue;
    if (QWidget* near = away->takesPlaceOf(area)) {
      near->setFocus(Qt::OtherFocusReason);
      return true;
    }
  }
  for (QWidget* area = home; area && !area->isWindow(); area = area->parentWidget()) {
    if (!area->parentWidget() || !isInView(area)) continue;
    if (QWidget* near = nearestStop(area, home)) {
      near->setFocus(Qt::OtherFocusReason);
      return true;
    }
  }
  return false;
}

bool keyboardInUse() { return lastPressWasKey; }

void install(QApplication& app) {
  // Once: a second set of rules would press a list's row twice for one Space.
  constexpr char kRulesName[] = "focusChainRules";
  if (app.findChild<QObject*>(QLatin1String(kRulesName), Qt::FindDirectChildrenOnly)) return;
  auto* rules = new Rules(&app);
  rules->setObjectName(QLatin1String(kRulesName));
  app.installEventFilter(rules);
  putAway();
}

}  // namespace FocusChain
