#pragma once
#include <QString>

class QLabel;
class QWidget;

// The title strip at the top of the application menu's dialogs: a centred plain-text title over
// a hairline. Returns the strip; *title receives its label.
QWidget* makeDialogTitleBar(QWidget* dialog, const QString& text, QLabel** title);
