/*
 * Builds a 30-pixel strip across the top of a dialog, holding a centred grey title label over a
 * faint one-pixel line inset 20 pixels from each side.
 */
#include "DialogTitleBar.h"

#include "Color.h"
#include "CommUti.h"
#include "PanelLook.h"

#include <QLabel>

QWidget* makeDialogTitleBar(QWidget* dialog, const QString& text, QLabel** title) {
  auto* bar = new QWidget(dialog);
  bar->setGeometry(0, 0, dialog->width(), 30);
  QLabel* label = PanelLook::label(bar, text, CommUti::lightFont(12), PanelLook::grey(), QRect(0, 8, dialog->width(), 18),
                                   Qt::AlignCenter);
  auto* line = new QWidget(bar);
  line->setGeometry(20, 29, dialog->width() - 40, 1);
  line->setAutoFillBackground(true);
  QPalette pal = line->palette();
  pal.setColor(QPalette::Window, getColor(255, 255, 255, 0.08f));
  line->setPalette(pal);
  // Callers that need no handle on the label pass null.
  if (title) *title = label;
  return bar;
}
