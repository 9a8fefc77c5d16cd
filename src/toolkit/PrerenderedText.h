#pragma once
#include <QList>
#include <QString>

class QColor;
class QFont;
class QPainter;
class QRect;
class QWidget;

// The words of a window's first frame, drawn on a worker while the window is still being built and
// shown. A thread's first text in a face and size costs it the face's setup, its shaping and its
// glyphs, and the interface's thread would pay all of that inside the first paint; Qt keeps those
// per thread, so warming them elsewhere would not help it. What it gets instead is the finished
// words: the style draws a prepared label's text as one picture.
//
// Only what is asked for is prepared, and a picture is used only where it stands for exactly what
// would be drawn (same words, face, colour, box, alignment, pixel ratio and resolution, painted
// without scaling); anything else is drawn as usual.
namespace PrerenderedText {

// Starts the worker that will draw the words ahead, while the window is still being built: it sets
// up fonts (the font library, the faces) for that thread, then waits a while for prepare(), or ends
// when prepare() finds no words. Measured, the display answers the window's first questions
// several times slower while fonts are being set up; started while the window is built rather than
// as it is shown, most of that setting up is done before those questions.
void warmUp(const QList<QFont>& fonts);

// Starts drawing, off the interface's thread, the text of every plain-text label of window that
// shows with it (as it will look whether or not the window is active).
void prepare(QWidget* window);

// Draws text in rect with flags and color from a prepared picture, as QPainter::drawText would;
// a picture a worker is drawing is waited for. False, and nothing drawn, when there is none, or
// when no worker has started on it yet (every thread busy): the caller then draws it itself.
bool draw(QPainter* painter, const QRect& rect, int flags, const QColor& color, const QString& text);

// How many texts have been drawn from pictures so far (for tests).
int drawnFromPictures();

}  // namespace PrerenderedText
