#pragma once
#include "AppStyle.h"

#include <QHash>
#include <QImage>
#include <QPalette>
#include <QStringList>
#include <QWidget>
#include <string>

// Finds what would draw in a light platform look: the visible widgets whose effective palette
// holds a light background colour, and rendered pop-ups whose background is light.
namespace DarkCheck {

// "ClassName 'objectName' (role)" for every visible widget under root (root included) whose
// palette would fill a background, a text field, a button or a tool tip with a light colour,
// joined by "; "; empty when there is none.
inline std::string lightWidgets(const QWidget* root) {
  QStringList out;
  QList<const QWidget*> all{root};
  for (const QWidget* w : root->findChildren<QWidget*>()) all.append(w);
  const QPalette::ColorRole roles[] = {QPalette::Window, QPalette::Base, QPalette::AlternateBase, QPalette::Button,
                                       QPalette::ToolTipBase};
  const char* names[] = {"Window", "Base", "AlternateBase", "Button", "ToolTipBase"};
  for (const QWidget* w : all) {
    if (!w->isVisible()) continue;
    for (int i = 0; i < 5; ++i) {
      if (AppStyle::isLight(w->palette().color(roles[i]))) {
        out << QStringLiteral("%1 '%2' (%3)").arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(),
                                                 QString::fromLatin1(names[i]));
        break;
      }
    }
  }
  return out.join(QStringLiteral("; ")).toStdString();
}

// The colour most pixels of an image have: a rendered pop-up's background.
inline QColor dominantColor(const QImage& image) {
  QHash<QRgb, int> counts;
  const QImage img = image.convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) ++counts[img.pixel(x, y)];
  QRgb best = 0;
  int most = -1;
  for (auto it = counts.cbegin(); it != counts.cend(); ++it)
    if (it.value() > most) most = it.value(), best = it.key();
  return QColor::fromRgb(best);
}

}  // namespace DarkCheck
