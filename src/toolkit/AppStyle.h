#pragma once
#include <QColor>
#include <QPalette>
#include <QRect>

class QApplication;
class QPainter;
class QRectF;
class QWidget;

// The one look of every Qt widget the program shows, including the ones no screen draws itself:
// menus, tool tips, scroll bars, combo pop-ups, Qt's own file dialog. install() is called once,
// right after the application object exists (the application and every test program that shows a
// screen); from then on a widget that sets no colours of its own is dark.
//
// It sets
//  - a dark palette for the whole application and for tool tips,
//  - Fusion (it draws only from the palette) behind a proxy that draws scroll bars as the
//    overlay scroller's thin knob and shows tool tips after 0.3 s,
//  - a small style sheet for menus and tool tips (border, padding, the selected item); the
//    application sets it only once its first frame is painted (Sheet::Later), since a style sheet
//    has every widget polished through it and none of its menus or tool tips can show before,
//  - Qt's own dialogs instead of the platform's (those run as root in the user's session and draw
//    in the platform's light look),
//  - the focus ring below for the platform's focus frames, and drawn over every focused control
//    of the program's own that paints itself (kFocusRingRadius sets its corners),
//  - a filter that keeps every pop-up (menus, combo lists) inside the window it belongs to,
//  - the keys that go with the ring (FocusChain::install): Enter presses the focused button, a
//    list is one Tab stop.
namespace AppStyle {

// The colours of the dark interface.
QColor background();       // 29, 29, 42: screens, menus, lists
QColor deepBackground();   // 25, 25, 38: text fields, list bases
QColor raised();           // 40, 40, 57: buttons, tool tips, headers
QColor border();           // 54, 55, 72
QColor knob();             // 76, 78, 104: scroll bar knobs
QColor accent();           // 51, 98, 229: selection
QColor text();             // white
QColor secondaryText();    // 114, 118, 135
QColor focusRing();        // 120, 158, 255: the keyboard focus

// The keyboard-focus ring of the program's look: a 2-point rounded outline in focusRing() just
// inside rect, edged on both sides by a point of black so that it stands out from any
// control colour as well as from the screen around it.
// Buttons, rows and every control the platform style draws a focus frame for use it.
void drawFocusRing(QPainter* painter, const QRectF& rect, qreal radius);
// The property (a number) that gives a self-painted control's focus ring its corner radius;
// 4 points without it, a large value for a pill.
inline constexpr char kFocusRingRadius[] = "focusRingRadius";
// The property (a QRect in the control's coordinates) that puts the ring round a part of a control
// that lights only part of itself (a row's lit strip); the whole control without it.
inline constexpr char kFocusRingRect[] = "focusRingRect";

// For a window about to be shown and asked for the keyboard: until the display has made it active,
// or for at most kActivationWaitMs, its focused control draws the ring as if it were. A window is
// drawn before the display answers, and the ring would otherwise come in a second frame.
inline constexpr int kActivationWaitMs = 500;
void drawRingBeforeActivation(QWidget* window);

QPalette palette();
// Later leaves the style sheet until the first frame has been painted (see install's notes).
enum class Sheet { Now, Later };
void install(QApplication& app, Sheet sheet = Sheet::Now);

// Where a pop-up of the given size may show so that it stays inside area: moved as little as
// possible; one larger than area keeps its top-left corner inside.
QRect keptInside(const QRect& popup, const QRect& area);

// True for a colour a light theme would paint a background with (a translucent one as it shows
// over the interface's background).
bool isLight(const QColor& color);

}  // namespace AppStyle
