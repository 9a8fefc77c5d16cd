#pragma once
#include "FileNode.h"

#include <QAbstractItemModel>

// The chooser's outline over a tick tree: the root array at the top, a node's children below it.
// Reads the nodes live, so a tick shows at the next paint. Rows added or removed by a listing are
// announced around the change (beginAdd/endAdd, beginRemove/endRemove); reset() follows any other
// structural change.
class FileTreeModel : public QAbstractItemModel {
  Q_OBJECT
 public:
  enum Column { kCheckBox, kName, kSize, kPath, kOpenFinder, kColumnCount };
  enum Role { kImageRole = Qt::UserRole + 1, kTitleRole };

  explicit FileTreeModel(QObject* parent = nullptr);
  void setRootArr(const FileNodeArray& arr);
  const FileNodeArray& rootArr() const { return root_; }
  void reset();
  // Around a change to the rows of father's children (the root array for a null father). A father
  // the model does not show is passed over, its end call too.
  void beginAdd(const FileNodePtr& father, int first, int last);
  void endAdd();
  void beginRemove(const FileNodePtr& father, int first, int last);
  void endRemove();
  // The size cells of these nodes read anew.
  void sizesChanged(const FileNodeList& nodes);

  FileNodePtr nodeAt(const QModelIndex& index) const;
  QModelIndex indexOf(const FileNodePtr& node, int column = 0) const;
  // A folder whose name ends neither in ".app" nor in ".framework".
  static bool isExpandable(const FileNode& node);
  // "checkbox_yes", "checkbox_election", "checkbox_no"; none for a system item.
  static QString checkBoxImage(const FileNode& node);

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  bool hasChildren(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  const FileNodeList* listOf(const FileNode* father) const;
  const FileNode* rawNodeAt(const QModelIndex& index) const;

  // Whether a father's rows can be announced, and the index they go under.
  bool shown(const FileNodePtr& father, QModelIndex* index) const;

  FileNodeArray root_;
  bool adding_ = false;
  bool removing_ = false;
};
