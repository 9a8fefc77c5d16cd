#pragma once
#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

class QLabel;
class QWidget;
class TextImageButton;
class TCImageButton;

// Small builders for the labels and buttons that the erasure screens, panels and dialogs share,
// so that every one of them reads the same: plain text, the interface's fonts and colours.
namespace PanelLook {
// Text colours of the dark interface.
QColor white();
QColor grey();  // 114, 118, 135: secondary texts and captions

// A plain-text label (file names and paths are never read as markup).
QLabel* label(QWidget* parent, const QString& text, const QFont& font, const QColor& color, const QRect& frame,
              Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter);
// A label whose text wraps within its frame.
QLabel* wrappingLabel(QWidget* parent, const QString& text, const QFont& font, const QColor& color,
                      const QRect& frame);
void setTextColor(QLabel* label, const QColor& color);

// The top of a small dialog: a 40-point icon, a title and a wrapping text beside it.
void dialogHeader(QWidget* dialog, const QString& icon, const QString& title, const QString& text, int textWidth,
                  int textHeight);

// The standard dialog buttons (title at 12) and the screens' main buttons (title at 16).
TextImageButton* secondaryButton(QWidget* parent, const QString& title, const QRect& frame);
TextImageButton* primaryButton(QWidget* parent, const QString& title, const QRect& frame);
TextImageButton* mainButton(QWidget* parent, const QString& title, const QRect& frame);
// An icon button with the four images "<base>", "<base>_press", "<base>_hover", "<base>_disable".
TCImageButton* iconButton(QWidget* parent, const QString& base, const QRect& frame);
}  // namespace PanelLook
