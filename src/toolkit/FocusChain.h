#pragma once
#include <QList>

class QApplication;
class QWidget;

// The keyboard's path through a window. Tab and Shift+Tab visit only controls the user can see:
// shown, enabled and not clipped away (a screen that slid out, a state moved aside), in reading
// order within their group, and come back round. A button drawn as off until something is chosen
// (Erase Now before a volume) is still a stop: the user finds it, and Enter does nothing yet. A panel that holds the keyboard keeps
// Tab among its own controls while it is open.
//
// Groups order a window's parts: a widget takes the group set on it or on its nearest ancestor
// (kGroup), 1 when none is. The main window puts its sidebar first (0) and its title-row buttons
// last (2); the title row reads left to right as one row.
namespace FocusChain {
inline constexpr char kGroup[] = "focusGroup";
// Set on a button for which Enter is not its own press but its panel's main action (a choice in
// a list of choices: Space picks it, Enter takes the choice).
inline constexpr char kEnterPassesOn[] = "enterPassesOn";
// Set on a list that answers Space itself (ticks its current row) rather than as a click.
inline constexpr char kOwnsSpace[] = "ownsSpace";

// Whether the user sees w: it and its ancestors are shown, and its rect is not clipped away.
bool isInView(const QWidget* w);
// Whether Tab stops at w.
bool isStop(const QWidget* w);
// The stops Tab visits in window now, in order: those of the open panel that holds the keyboard
// when there is one.
QList<QWidget*> stops(QWidget* window);
// The first stop inside area, in the window's order; null when it has none.
QWidget* firstStop(QWidget* area);
// Moves the focus one stop on (or back) and comes round; false when the window has no stop.
bool focusNext(QWidget* window, bool next);

// The stop inside area nearest to where place is (or was, when it is hidden); null when none.
QWidget* nearestStop(QWidget* area, const QWidget* place);

// Puts the keyboard back on `home` (what had it before a dialog, panel or job) when it is still a
// stop; else, for a control put away by its job, on what the job has shown in its place; else on
// the stop nearest to it in the nearest area around it that has one (in its screen when the
// control itself has gone). False when neither is there.
bool giveBack(QWidget* home);

// What has the keyboard in window as the user knows it: the focused control, or the control the
// program put away under the keyboard while a job runs (disabled or hidden: Qt moved the focus on
// to the sidebar), for as long as the user has not moved the focus since. That control gets the
// keyboard back by itself when it can take it again (or the control nearest to it in its screen
// when it stays away and its screen shows something new).
QWidget* keyboardPlace(QWidget* window);

// The panel holds the keyboard from now on: it takes the focus, and Tab stays among its controls.
// What had the focus before gets it back on release().
void hold(QWidget* panel);
void release(QWidget* panel);
// The open panel of the window that holds the keyboard, or null.
QWidget* holdingPanel(QWidget* window);

// Whether the user's last press was a key rather than a mouse button: a menu opened then takes the
// keyboard.
bool keyboardInUse();

// The application's keyboard rules, once per program: Enter presses the focused button as Space
// does, a list is one stop (arrows move within it, Home and End to its first and last row; Qt
// gives it a current row when Tab brings the focus), and Space on a list does to that row what a
// click does.
void install(QApplication& app);
}  // namespace FocusChain
