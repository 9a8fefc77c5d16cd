#pragma once
#include "AMAppItem.h"

#include <QAbstractItemModel>
#include <QList>

// The confirmation sheet's outline: one top row per group (an application with its related
// files, and for a package the other packages its removal takes), its elements below it.
// Columns by identifier: "CheckBox", "Name", "Size". The ticks are a list of items held by
// identity, in the order they were ticked.
class UninstallGroupsModel : public QAbstractItemModel {
  Q_OBJECT
 public:
  enum Column { kCheckBox, kName, kSize, kColumnCount };
  // The name of the tick image a row shows.
  static constexpr int kTickImageRole = Qt::UserRole + 1;
  // The text a Name or Size cell draws as its title (the cells draw no display text of their own).
  static constexpr int kTitleRole = Qt::UserRole + 2;
  static constexpr int kRowHeight = 40;

  explicit UninstallGroupsModel(QObject* parent = nullptr);

  // Every element of every group starts ticked, group by group, except a refused group (its
  // application carries a refusal) and the guesses that start unticked.
  void setGroups(const QList<QList<AMAppItemPtr>>& groups);
  const QList<QList<AMAppItemPtr>>& groups() const { return groups_; }
  const QList<AMAppItemPtr>& ticked() const { return ticked_; }
  void clear();

  bool isTicked(const AMAppItemPtr& item) const;
  // 0 none (or an empty group), 1 some, 2 all of a group's elements ticked.
  int groupState(int group) const;
  // A group: unticks all when all are ticked, else ticks the rest. An element: toggles; the
  // application's tick takes its group's other items off with it, and ticking any item ticks the
  // application. Packages taken with the application follow it. A refused group never changes.
  void toggle(const QModelIndex& index);
  bool isRefused(int group) const;
  // What the removal takes: per group whose application is ticked, its ticked items, the
  // application first.
  QList<AMAppGroup> tickedGroups() const;
  // The sum of the elements' size texts, as a size text.
  QString groupSizeText(int group) const;

  // The item of an element row, or the application (first element) of a group row.
  AMAppItemPtr itemAt(const QModelIndex& index) const;
  bool isGroup(const QModelIndex& index) const { return index.isValid() && index.internalId() == 0; }

  static QString columnIdentifier(int column);
  // A group row's title: the application's name, a package's name and version, and the mark of a
  // refused group. An element's: a package's name and version ("removed with" the application
  // when the package manager takes it along), else the item's full path.
  static QString groupTitle(const AMAppItem& app);
  static QString elementTitle(const AMAppItem& item, bool application);
  static QString packageText(const AMAppItem& item);
  // One line per refused group: its name and why.
  QString refusalText() const;

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  bool hasChildren(const QModelIndex& parent = {}) const override;

 private:
  void tick(const AMAppItemPtr& item);
  void untick(const AMAppItemPtr& item);
  void changedAll();

  QList<QList<AMAppItemPtr>> groups_;
  QList<AMAppItemPtr> ticked_;
};
