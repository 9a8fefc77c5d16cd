#include "RadioImageButton.h"

#include "CommUti.h"
#include "FocusChain.h"
#include "Images.h"
#include "PanelLook.h"

#include <QPainter>

RadioImageButton::RadioImageButton(QWidget* parent) : QAbstractButton(parent) {
  setCursor(Qt::PointingHandCursor);
  setFont(CommUti::lightFont(14));
  // Space picks the level; Enter saves the one picked.
  setProperty(FocusChain::kEnterPassesOn, true);
}

void RadioImageButton::setImageName(const QString& name) {
  image_ = name;
  update();
}

void RadioImageButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // Inset, so that the focus ring drawn around the whole row leaves the circle whole.
  const QRect box(8, (height() - 16) / 2, 16, 16);
  p.drawPixmap(box, Images::pixmap(image_, QSize(16, 16)));
  const QColor white = PanelLook::white();
  p.setPen(image_ == QLatin1String("radiobutton_sel") ? white : QColor(white.red(), white.green(), white.blue(), 178));
  p.setFont(font());
  const QRect textArea = rect().adjusted(36, 0, -8, 0);
  const qsizetype lineBreak = text().indexOf(QLatin1Char('\n'));
  if (lineBreak < 0) {
    p.drawText(textArea, Qt::AlignLeft | Qt::AlignVCenter, text());
    return;
  }
  // A title, and below it a detail line in the lighter grey.
  const QRect top = textArea.adjusted(0, 0, 0, -textArea.height() / 2);
  p.drawText(top, Qt::AlignLeft | Qt::AlignBottom, text().left(lineBreak));
  p.setPen(PanelLook::grey());
  p.setFont(CommUti::lightFont(12));
  p.drawText(textArea.adjusted(0, textArea.height() / 2 + 2, 0, 0), Qt::AlignLeft | Qt::AlignTop,
             text().mid(lineBreak + 1));
}
