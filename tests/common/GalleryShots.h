#pragma once
#include <QDir>
#include <QPixmap>
#include <QString>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <cstdio>

// The galleries' two steps: show a widget and let it paint, then write what it shows as a PNG
// into <build>/gallery/<folder> (ORVELLE_BUILD_DIR of the test), printing the path.
namespace GalleryShots {

inline void settle(QWidget& w) {
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  QTest::qWait(80);
}

inline void save(QWidget& w, const QString& folder, const QString& name) {
  const QString dir = QStringLiteral(ORVELLE_BUILD_DIR "/gallery/") + folder;
  QDir().mkpath(dir);
  const QString path = dir + "/" + name;
  const QPixmap pm = w.grab();
  ASSERT_FALSE(pm.isNull());
  ASSERT_TRUE(pm.save(path, "PNG")) << path.toStdString();
  std::printf("gallery: %s\n", qPrintable(path));
}

}  // namespace GalleryShots
