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

// The texts of every dialog: title, body and captions. Dialogs sit on black, so their secondary
// texts are lighter than the screens' grey.
QFont dialogTitleFont();   // regular 15
QFont dialogTextFont();    // light 13
QColor dialogTextColor();  // 178, 182, 198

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

// The top of every screen, the same on all of them: the screen's title at the top left and a row
// of 24-point icon buttons (help, history, settings, sort, ...) ending at the top right. A screen
// adopts it with
//
//   PanelLook::screenTitle(this, QStringLiteral("Uninstaller"));
//   helpButton_ = PanelLook::titleIconButton(this, QStringLiteral("ic_help"), 0, QStringLiteral("Help"));
//   historyButton_ = PanelLook::titleIconButton(this, QStringLiteral("ic_history"), 1, QStringLiteral("History"));
//
// Slot 0 is the rightmost icon, slot 1 the one left of it, and so on. A screen with a back button
// puts it at backButtonFrame() and its title at kTitleAfterBack.
inline constexpr int kScreenWidth = 720;
inline constexpr int kTitleLeft = 24;
inline constexpr int kTitleAfterBack = 60;
inline constexpr int kTitleTop = 20;
inline constexpr int kTitleHeight = 28;
inline constexpr int kTitleSize = 20;
inline constexpr int kIconTop = 22;
inline constexpr int kIconSize = 24;
inline constexpr int kIconStep = 36;
QLabel* screenTitle(QWidget* parent, const QString& text, int left = kTitleLeft);
QRect titleIconFrame(int slot, int screenWidth = kScreenWidth);
QRect backButtonFrame();
TCImageButton* titleIconButton(QWidget* parent, const QString& base, int slot, const QString& toolTip,
                               int screenWidth = kScreenWidth);
}  // namespace PanelLook
