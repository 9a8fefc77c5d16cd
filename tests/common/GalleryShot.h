#pragma once
#include "DarkCheck.h"
#include "PillCheck.h"

#include <QDir>
#include <QPixmap>
#include <QTest>
#include <QWidget>
#include <cstdio>
#include <gtest/gtest.h>

// The screenshots of the galleries: each screen's PNGs go to <build>/gallery/<screen>, or to
// <build>/gallery-2x/<screen> for the run at double scale (ORVELLE_GALLERY=gallery-2x).
namespace GalleryShot {

inline QString dir(const QString& screen) {
  const QString folder = qEnvironmentVariableIsEmpty("ORVELLE_GALLERY") ? QStringLiteral("gallery")
                                                                          : qEnvironmentVariable("ORVELLE_GALLERY");
  const QString d = QStringLiteral(ORVELLE_BUILD_DIR "/") + folder + "/" + screen;
  QDir().mkpath(d);
  return d;
}

// Shows a window and lets it draw before it is grabbed.
inline void settle(QWidget& w) {
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  QTest::qWait(80);
}

// Saves a PNG of the window; fails the test when any of its visible widgets would draw in a light
// platform look, or when a text button's background leaves part of its frame empty.
inline void save(QWidget& w, const QString& screen, const QString& name) {
  EXPECT_EQ(DarkCheck::lightWidgets(&w), "") << qPrintable(name);
  EXPECT_EQ(PillCheck::uncoveredButtons(&w), "") << qPrintable(name) << " at ratio " << w.devicePixelRatio();
  const QString path = dir(screen) + "/" + name;
  const QPixmap pm = w.grab();
  ASSERT_FALSE(pm.isNull());
  ASSERT_TRUE(pm.save(path, "PNG")) << path.toStdString();
  std::printf("gallery: %s\n", qPrintable(path));
}

}  // namespace GalleryShot
