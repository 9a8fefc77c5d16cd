#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>
#include <memory>

class BrowerObj;
using BrowerObjPtr = std::shared_ptr<BrowerObj>;

// One browser of the cleaner, or one kind of data that browser keeps (an item).
class BrowerObj {
 public:
  // The image's name. Items: artwork ("icon_history" …). Browsers: the Icon value of the
  // application's desktop entry (a theme name or a file), looked up when it is drawn, since images
  // can only be made on the GUI thread and the scan runs elsewhere.
  QString iconImage;
  // A browser whose Icon value is a file: the file's bytes, read by the scan with the user's rights
  // (empty when it is not a regular file the user may read). The image is made from these, never
  // from the file itself.
  QByteArray iconBytes;
  // The browser an item belongs to; none for a browser.
  std::weak_ptr<BrowerObj> parObj;
  // A browser's display name, or an item's name from the item table.
  QString name;
  // A browser's items (empty for an item).
  QList<BrowerObjPtr> chrArr;
  // An item's size text: bytes, a record count, or empty.
  QString size;
  // An item's path pattern from the item table ("%@" stands for the user's home).
  QString urlStr;
  // 0 unticked, 1 ticked, 2 partly ticked (browsers only).
  int32_t isSelect = 0;
  // The item table's key for the browser ("Google Chrome", "Firefox", "Opera", "Safari"); for an
  // item, its browser's key. Desktop names vary ("Firefox ESR"), the rules go by the key.
  QString browserKey;
  // An item whose last clean did not take effect (a locked database, a file that stayed).
  bool cleanFailed = false;
  // Why the item is left alone or failed (its data is reached through a link, cannot be opened,
  // or a running program holds it); empty otherwise.
  QString leftAloneWhy;
  // The reason above is a running program holding the data: closing the browser may help.
  bool inUse = false;
  // A browser that keeps several profiles: which one is cleaned and that the others stay (empty
  // when it keeps one).
  QString profileNote;
  // Where a browser run in a sandbox (Flatpak, Snap) keeps what it would keep in the home: a
  // folder of the home (".var/app/<id>", "snap/<name>/common"); empty for the browser's own
  // places. An item has its browser's.
  QString place;

  BrowerObjPtr parent() const { return parObj.lock(); }
};
