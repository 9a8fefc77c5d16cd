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
namespace DialogKeys {
QAbstractButton* escapeButton(const QWidget* panel);
QAbstractButton* enterButton(const QWidget* panel);
// Presses the button the key calls for; true when the key was used.
bool handle(const QWidget* panel, QKeyEvent* event, QAbstractButton* escape, QAbstractButton* enter);
// Sorts controls into reading order as they lie in `within`: by rows from top to bottom (tops
// within a few points of a row's first read as that row), left to right within a row.
void sortByReading(QList<QWidget*>& list, const QWidget* within);
// Sets the Tab order of the panel's focusable controls to their reading order.
void orderTabsByLayout(QWidget* panel);
}  // namespace DialogKeys
