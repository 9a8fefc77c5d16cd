// The baseline: the least a Qt program does to show a window of the same size and title.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget w;
  w.setWindowTitle(QStringLiteral("ZQ Orvelle"));
  w.setFixedSize(920, 640);
  w.show();
  return app.exec();
}
