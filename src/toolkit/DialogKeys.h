#pragma once
#include <QList>

class QAbstractButton;
class QKeyEvent;
class QWidget;

// The keyboard of every dialog and sheet: Escape takes the dialog's cancel path, Enter and Return
// its default action, and Tab walks its controls in reading order.
//
// Dialogs are built from the standard buttons (PanelLook), so their roles are read from them:
//  - Escape presses the button titled "Cancel"; a dialog without one (a notice, a result) is
//    dismissed by its "Close", "OK", "Done" or "Finish". A dialog with none of these (a progress
//    dialog that cannot be stopped) stays.
//  - Enter presses the focused button; else the one primary button (the dialog's action, such as
//    "Continue"); else its "OK", "Done", "Save", "Finish" or "Close". Never "Cancel": Enter in a
//    progress dialog does not stop the work. A text field or a list with the focus keeps Enter
//    for itself (a typed path, an opened folder).
// Only buttons that are shown and take clicks count.
//
// Only a key pressed while the dialog is shown presses its buttons: a repeat of a held key never
// does, nor the press that was already down when the dialog opened (the Enter that pressed "Erase
// Now", held on, does not also confirm the erase).
namespace DialogKeys {
QAbstractButton* escapeButton(const QWidget* panel);
QAbstractButton* enterButton(const QWidget* panel);
// Presses the button the key calls for; true when the key was used.
bool handle(const QWidget* panel, QKeyEvent* event, QAbstractButton* escape, QAbstractButton* enter);
// Notes each press and release of Enter in the application (FocusChain's rules pass every key
// event here), so that a panel knows which press was down when it was shown.
void noteKey(const QKeyEvent* event);
// The panel is shown now: the Enter press held down at this moment never presses its buttons.
void noteShown(QWidget* panel);
// Whether this key event is one a panel shown earlier must not act on: a repeat, or the Enter
// press already down when the panel was shown.
bool isHeldOver(const QWidget* panel, const QKeyEvent* event);
// Sorts controls into reading order as they lie in `within`: by rows from top to bottom, left to
// right within a row, both by the controls' middles (a control whose middle is level with a row's
// first, within half the smaller height, is in that row).
void sortByReading(QList<QWidget*>& list, const QWidget* within);
// Sets the Tab order of the panel's focusable controls to their reading order.
void orderTabsByLayout(QWidget* panel);
}  // namespace DialogKeys
