#pragma once
#include "ObjectStamp.h"
#include "TreeNodeData.h"

#include <QByteArray>
#include <QDateTime>
#include <QIcon>
#include <QString>
#include <cstdint>
#include <memory>

// The payload of the duplicate tree: a leaf is a file or bundle (name = its full path), a group a
// set of copies or a category, the root "Root".
class SimpleNodeData : public TreeNodeData {
 public:
  SimpleNodeData(const QString& name, bool isLeaf);
  static std::unique_ptr<SimpleNodeData> leafDataWithName(const QString& name);
  static std::unique_ptr<SimpleNodeData> groupDataWithName(const QString& name);

  // A leaf's name is its full path as shown (a name that is not valid UTF-8 shows replacement
  // characters); rawPath is the path's real bytes, by which it is removed.
  const QString& name() const { return name_; }
  const QByteArray& rawPath() const { return rawPath_; }
  void setRawPath(const QByteArray& path) { rawPath_ = path; }
  void setName(const QString& name);
  const QIcon& iconRep() const { return iconRep_; }
  void setIconRep(const QIcon& icon);
  bool isLeaf() const { return isLeaf_; }
  void setIsLeaf(bool leaf) { isLeaf_ = leaf; }
  bool isGroup() const { return !isLeaf_; }
  bool isExpandable() const { return isExpandable_; }
  void setIsExpandable(bool expandable) { isExpandable_ = expandable; }
  uint64_t fileSize() const { return fileSize_; }
  void setFileSize(uint64_t size) { fileSize_ = size; }
  const QString& extendName() const { return extendName_; }
  void setExtendName(const QString& ext) { extendName_ = ext; }
  bool Mark() const { return mark_; }
  void setMark(bool mark) { mark_ = mark; }
  int selectNum() const { return selectNum_; }
  void setSelectNum(int n) { selectNum_ = n; }
  int fileType() const { return fileType_; }
  void setFileType(int type) { fileType_ = type; }
  const QDateTime& ModificationDate() const { return modificationDate_; }
  void setModificationDate(const QDateTime& date) { modificationDate_ = date; }
  const QString& showSelectNumStr() const { return showSelectNumStr_; }
  void setShowSelectNumStr(const QString& text);

  // What a leaf was when the search saw it, so that a removal can tell that the path still names
  // the same, unchanged object: its stamp (a bundle leaf: its folder's) and, for a bundle, every
  // entry in it.
  struct Identity {
    ObjectStamp stamp;
    bool isFolder = false;
    bool known = false;
    std::shared_ptr<const BundleManifest> bundle;
  };
  const Identity& identity() const { return identity_; }
  void setIdentity(const Identity& identity) { identity_ = identity; }

  int compareName(const TreeNodeData& other) const override;
  int compareSize(const TreeNodeData& other) const override;
  int compareDate(const TreeNodeData& other) const override;
  int compareNameR(const TreeNodeData& other) const override;
  int compareSizeR(const TreeNodeData& other) const override;
  int compareDateR(const TreeNodeData& other) const override;
  QString description() const override { return name_; }

 private:
  QString name_;
  QByteArray rawPath_;
  QIcon iconRep_;
  bool isLeaf_;
  bool isExpandable_;
  uint64_t fileSize_ = 0;
  QString extendName_;
  bool mark_ = false;
  int selectNum_ = 0;
  int fileType_ = 0;
  QDateTime modificationDate_;
  QString showSelectNumStr_ = QStringLiteral("");
  Identity identity_;
};
