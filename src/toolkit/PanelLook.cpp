/*
 * Builds the shared labels, buttons and title row. label() makes a plain-text QLabel at a fixed
 * frame and sets its colour through the palette; the wrapping label and the dialog header build on
 * it. The button helpers create image buttons from named image sets, enabled and placed at their
 * frame. The title helpers derive frames from the screen width and the layout constants, counting
 * icon slots from the right.
 */
#include "PanelLook.h"

#include "Color.h"
#include "CommUti.h"
#include "FocusChain.h"
#include "Images.h"
#include "TCImageButton.h"
#include "TextImageButton.h"

#include <QLabel>

namespace PanelLook {

QColor white() { return getColor(255, 255, 255, 1); }
QColor grey() { return getColor(114, 118, 135, 1); }

QFont dialogTitleFont() { return CommUti::regularFont(15); }
QFont dialogTextFont() { return CommUti::lightFont(13); }
QColor dialogTextColor() { return getColor(178, 182, 198, 1); }

void setTextColor(QLabel* label, const QColor& color) {
  QPalette pal = label->palette();
  // Only WindowText changes, the role QLabel draws its text in; the rest of the label's palette is
  // kept.
  pal.setColor(QPalette::WindowText, color);
  label->setPalette(pal);
}

QLabel* label(QWidget* parent, const QString& text, const QFont& font, const QColor& color, const QRect& frame,
              Qt::Alignment align) {
  auto* l = new QLabel(parent);
  // The format is set before the text, so the text is never parsed as markup.
  l->setTextFormat(Qt::PlainText);
  l->setText(text);
  l->setFont(font);
  l->setAlignment(align);
  l->setGeometry(frame);
  setTextColor(l, color);
  return l;
}

QLabel* wrappingLabel(QWidget* parent, const QString& text, const QFont& font, const QColor& color,
                      const QRect& frame) {
  QLabel* l = label(parent, text, font, color, frame, Qt::AlignLeft | Qt::AlignTop);
  l->setWordWrap(true);
  return l;
}

void dialogHeader(QWidget* dialog, const QString& icon, const QString& title, const QString& text, int textWidth,
                  int textHeight) {
  auto* image = new QLabel(dialog);
  image->setPixmap(Images::pixmap(icon, QSize(40, 40)));
  image->setGeometry(30, 30, 40, 40);
  // Title and text both start at x 88, 18 points right of the icon's edge at 70. The text starts
  // at y 56, 6 below the bottom of the 22-point title.
  label(dialog, title, dialogTitleFont(), white(), QRect(88, 28, textWidth, 22));
  wrappingLabel(dialog, text, dialogTextFont(), dialogTextColor(), QRect(88, 56, textWidth, textHeight));
}

namespace {
TextImageButton* textButton(QWidget* parent, const QString& title, const QRect& frame, const char* n, const char* p,
                            const char* h, const char* d, float size) {
  auto* b = new TextImageButton(parent);
  b->setGeometry(frame);  // before the title: the title's frame is fixed from the button's
  b->setButtonEnabled(true);
  b->setImageFromFileNormalName(n, p, h, d);
  b->setTextWithName(title, size);
  return b;
}
}  // namespace

TextImageButton* secondaryButton(QWidget* parent, const QString& title, const QRect& frame) {
  return textButton(parent, title, frame, "btn_secl_normal", "btn_secl_press", "btn_secl_hover", "btn_secl_disable",
                    12);
}

TextImageButton* primaryButton(QWidget* parent, const QString& title, const QRect& frame) {
  return textButton(parent, title, frame, "btn_pril_normal", "btn_pril_press", "btn_pril_hover", "btn_pril_disable",
                    12);
}

TextImageButton* mainButton(QWidget* parent, const QString& title, const QRect& frame) {
  // The main button uses its pressed image for hover as well.
  return textButton(parent, title, frame, "btn_main", "btn_main_press", "btn_main_press", "btn_main_disable", 16);
}

TCImageButton* iconButton(QWidget* parent, const QString& base, const QRect& frame) {
  auto* b = new TCImageButton(parent);
  b->setGeometry(frame);
  b->setButtonEnabled(true);
  b->setImageFromFileNormalName(base, base + "_press", base + "_hover", base + "_disable");
  b->setCursor(Qt::PointingHandCursor);
  return b;
}

QLabel* screenTitle(QWidget* parent, const QString& text, int left) {
  // The width leaves room for four icon slots: at the default left of 24 it is 720 - 24 - 144 - 24
  // = 528.
  return label(parent, text, CommUti::regularFont(kTitleSize), white(),
               QRect(left, kTitleTop, kScreenWidth - left - 4 * kIconStep - kTitleLeft, kTitleHeight));
}

QRect titleIconFrame(int slot, int screenWidth) {
  // Slot 0 ends 24 points from the right edge: at a width of 720 it is at x 672, slot 1 at 636 and
  // slot 2 at 600.
  return QRect(screenWidth - kTitleLeft - kIconSize - slot * kIconStep, kIconTop, kIconSize, kIconSize);
}

// The same top and size as the icon slots, placed at the title's left margin.
QRect backButtonFrame() { return QRect(kTitleLeft, kIconTop, kIconSize, kIconSize); }

TCImageButton* titleIconButton(QWidget* parent, const QString& base, int slot, const QString& toolTip,
                               int screenWidth) {
  TCImageButton* b = iconButton(parent, base, titleIconFrame(slot, screenWidth));
  b->setToolTip(toolTip);
  // The title row's buttons come after the screen's own controls, with the window's menu button.
  b->setProperty(FocusChain::kGroup, 2);
  return b;
}

}  // namespace PanelLook
