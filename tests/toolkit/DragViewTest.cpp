/*
 * Google Test cases for DragView, the drop target that turns dropped file URLs into local paths
 * for its delegate. The drop helper replays a drag as Qt would: an enter event, then a drop event
 * only if the enter was accepted, and it reports whether the drop was accepted. The cases check
 * the ordering and filtering of mixed payloads, the refusal of drops with no local file or no copy
 * action, a view with no delegate, the highlight flag across enter and leave, clicks that ask for
 * the chooser, and that DragView::localPaths keeps a name's raw bytes.
 */
#include "DragView.h"
#include "NativeName.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// Records every delivered path list and counts chooser requests.
struct Owner : DragViewDelegate {
  QVector<QStringList> drops;
  int clicks = 0;
  void viewDragAction(const QStringList& paths) override { drops.append(paths); }
  void selectFileButtonAction(QObject*) override { ++clicks; }
};

// Follows Qt's drag protocol: no drop event follows a refused enter, so the helper returns false
// without sending one.
bool drop(DragView& view, QMimeData* data, Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction) {
  QDragEnterEvent enter(QPoint(5, 5), actions, data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&view, &enter);
  if (!enter.isAccepted()) return false;
  QDropEvent d(QPointF(5, 5), actions, data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&view, &d);
  return d.isAccepted();
}

}  // namespace

TEST(DragView, DeliversLocalPathsInOrderWhateverElseTheDropCarries) {
  DragView view;
  Owner owner;
  view.setDelegate(&owner);
  QMimeData data;
  // A web URL and an image ride along; only the three file URLs come through, in their given
  // order, and the folder's trailing slash is dropped.
  data.setUrls({QUrl::fromLocalFile("/home/me/b.txt"), QUrl("https://example.org/x"),
                QUrl::fromLocalFile("/home/me/Folder with space/"), QUrl::fromLocalFile("/home/me/a.txt")});
  data.setImageData(QImage(4, 4, QImage::Format_RGB32));
  EXPECT_TRUE(drop(view, &data));
  ASSERT_EQ(owner.drops.size(), 1);
  EXPECT_EQ(owner.drops[0], (QStringList{"/home/me/b.txt", "/home/me/Folder with space", "/home/me/a.txt"}));
}

TEST(DragView, RefusesDropsWithoutLocalPaths) {
  DragView view;
  Owner owner;
  view.setDelegate(&owner);
  QMimeData image;
  image.setImageData(QImage(4, 4, QImage::Format_RGB32));
  EXPECT_FALSE(drop(view, &image));
  QMimeData links;
  links.setUrls({QUrl("https://example.org/x")});
  EXPECT_FALSE(drop(view, &links));
  QMimeData text;
  // Text that looks like a path is not a file URL and is refused.
  text.setText("/etc/passwd");
  EXPECT_FALSE(drop(view, &text));
  // A source that cannot copy is refused on entry.
  QMimeData files;
  files.setUrls({QUrl::fromLocalFile("/tmp/x")});
  EXPECT_FALSE(drop(view, &files, Qt::LinkAction));
  EXPECT_TRUE(owner.drops.isEmpty());
}

TEST(DragView, OwnerWithoutCallbacksStillAcceptsAndHighlightBookkeeping) {
  DragView view;
  QMimeData files;
  files.setUrls({QUrl::fromLocalFile("/tmp/x")});
  // No delegate is set, yet the drop still counts as accepted.
  EXPECT_TRUE(drop(view, &files));
  view.setIsHightView(true);
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&view, &enter);
  // With highlighting enabled, entering sets isDraging and leaving clears it.
  EXPECT_TRUE(view.isDraging());
  QDragLeaveEvent leave;
  QCoreApplication::sendEvent(&view, &leave);
  EXPECT_FALSE(view.isDraging());
}

TEST(DragView, AClickAsksForTheChooser) {
  DragView view;
  view.resize(100, 100);
  Owner owner;
  view.setDelegate(&owner);
  QTest::mouseClick(&view, Qt::LeftButton);
  // Only the left click asks for the chooser; the right click is ignored.
  QTest::mouseClick(&view, Qt::RightButton);
  EXPECT_EQ(owner.clicks, 1);
}

// A drop names files by their bytes, as the file manager percent-encoded them: a name that is not
// valid UTF-8 keeps its bytes instead of turning into another name.
TEST(DragView, DroppedPathsKeepTheNamesBytes) {
  const struct {
    const char* uri;
    QByteArray bytes;  // what the path names on disk; empty when nothing is delivered
  } cases[] = {
      {"file:///tmp/bad%FF", "/tmp/bad\xff"},
      {"file:///tmp/sub%FE/in%E9", "/tmp/sub\xfe/in\xe9"},
      {"file:///tmp/caf%C3%A9", "/tmp/caf\xc3\xa9"},
      {"file:///tmp/a%20b/", "/tmp/a b"},
      {"file:///tmp/100%25", "/tmp/100%"},
      {"file://localhost/tmp/x", "/tmp/x"},
      {"file://otherhost/tmp/x", ""},
      {"file:///tmp/x%00/etc", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.uri);
    QMimeData data;
    // Writes raw text/uri-list with CRLF instead of calling setUrls, so the percent-encoding
    // reaches localPaths exactly as written.
    data.setData("text/uri-list", QByteArray(c.uri) + "\r\n");
    const QStringList paths = DragView::localPaths(&data);
    // A remote host and an encoded NUL yield no path, while localhost counts as local.
    if (c.bytes.isEmpty()) {
      EXPECT_TRUE(paths.isEmpty());
      continue;
    }
    ASSERT_EQ(paths.size(), 1);
    // Comparing native bytes checks that invalid UTF-8 such as %FF comes through unchanged.
    EXPECT_EQ(NativeName::encode(paths[0]), c.bytes);
  }
}
