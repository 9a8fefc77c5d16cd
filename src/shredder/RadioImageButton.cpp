#include "RadioImageButton.h"

#include "CommUti.h"
#include "Images.h"
#include "PanelLook.h"

#include <QPainter>

RadioImageButton::RadioImageButton(QWidget* parent) : QAbstractButton(parent) {
  setCursor(Qt::PointingHandCursor);
  setFont(CommUti::lightFont(14));
}

void RadioImageButton::setImageName(const QString& name) {
  image_ = name;
  update();
}

void RadioImageButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRect box(0, (height() - 16) / 2, 16, 16);
  p.drawPixmap(box, Images::pixmap(image_, QSize(16, 16)));
  p.setPen(image_ == QLatin1String("radiobutton_sel") ? PanelLook::white() : QColor(PanelLook::white().red(), PanelLook::white().green(), PanelLook::white().blue(), 178));
  p.setFont(font());
  p.drawText(rect().adjusted(28, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text());
}
