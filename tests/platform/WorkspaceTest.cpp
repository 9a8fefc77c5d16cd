#include "ResourcePaths.h"
#include "Workspace.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

void touch(const QString& path) {
  QDir().mkpath(path.section('/', 0, -2));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

}  // namespace

// The help links of the settings name either a web page or a page of the user guide in Resources.
TEST(Workspace, ShippedLinksResolveInsideResourcesOnly) {
  QTemporaryDir dir;
  const QString res = dir.path() + "/App.app/Contents/Resources";
  touch(res + "/UserGuide/index.html");
  touch(res + "/UserGuide/page with space.html");
  touch(dir.path() + "/outside.html");
  QDir().mkpath(res + "/UserGuide/folder.html");
  ASSERT_TRUE(QFile::link(dir.path() + "/outside.html", res + "/UserGuide/escape.html"));
  ResourcePaths::setResourcesDirForTesting(res);

  struct Case {
    QString link;
    QUrl expected;
  } cases[] = {
      {"https://example.net/help/", QUrl("https://example.net/help/")},
      {"http://example.net/", QUrl("http://example.net/")},
      {"UserGuide/index.html", QUrl::fromLocalFile(res + "/UserGuide/index.html")},
      {"UserGuide/page%20with%20space.html", QUrl::fromLocalFile(res + "/UserGuide/page with space.html")},
      {"UserGuide/../UserGuide/index.html", QUrl::fromLocalFile(res + "/UserGuide/index.html")},
      {"UserGuide/missing.html", QUrl()},
      {"UserGuide/folder.html", QUrl()},
      {"../../../outside.html", QUrl()},
      {"UserGuide/escape.html", QUrl()},  // a link that leads out of Resources
      {"/etc/passwd", QUrl()},
      {"file:///etc/passwd", QUrl()},
      {"ftp://example.net/", QUrl()},
      {"", QUrl()},
  };
  for (const auto& c : cases) EXPECT_EQ(Workspace::shippedLink(QUrl(c.link)), c.expected) << c.link.toStdString();

  QUrl withFragment = QUrl::fromLocalFile(res + "/UserGuide/index.html");
  withFragment.setFragment("levels");
  EXPECT_EQ(Workspace::shippedLink(QUrl("UserGuide/index.html#levels")), withFragment);
  EXPECT_FALSE(Workspace::openUrl(QUrl("UserGuide/missing.html")));
  ResourcePaths::setResourcesDirForTesting({});
}
