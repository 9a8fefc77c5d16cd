/*
 * Paints its text through a new QTextDocument built on every paint event; the setters only store a
 * value and schedule a repaint.
 */
#include "LineTextField.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>

LineTextField::LineTextField(QWidget* parent) : QWidget(parent) {}

void LineTextField::setText(const QString& text) {
  text_ = text;
  update();
}

void LineTextField::setLineSpacing(float spacing) {
  lineSpacing_ = spacing;
  update();
}

void LineTextField::paintEvent(QPaintEvent*) {
  QTextDocument doc;
  doc.setDefaultFont(font());
  // Lines wrap at the widget's width, and with a zero margin the text starts at the very edge.
  doc.setTextWidth(width());
  doc.setDocumentMargin(0);
  QTextCursor cursor(&doc);
  QTextBlockFormat block;
  // With LineDistanceHeight, the spacing is added between lines rather than setting the whole line
  // height.
  block.setLineHeight(lineSpacing_, QTextBlockFormat::LineDistanceHeight);
  cursor.setBlockFormat(block);
  QTextCharFormat chars;
  chars.setFontLetterSpacingType(QFont::AbsoluteSpacing);
  chars.setFontLetterSpacing(0.4);
  chars.setForeground(palette().color(QPalette::WindowText));
  // Plain text: whatever the string holds is shown as typed.
  cursor.insertText(text_, chars);
  QPainter p(this);
  // The contents are clipped to the widget, so lines beyond its height are not drawn.
  doc.drawContents(&p, rect());
}
