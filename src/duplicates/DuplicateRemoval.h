#pragma once
#include "SafeFs.h"
#include "SimpleNodeData.h"
#include "SimpleTreeNode.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

class DuplicateOutlineModel;

// The removal of ticked copies, apart from the screen: what the worker gets (a snapshot taken when
// the user confirms, never the live list) and the removal of one ticked copy with the checks made
// right before it.
//
// A copy is removed only when, at that moment:
// - it is still the object the search saw (device, inode, size, modification and change time; a
//   bundle: every entry in it), reached without following a link;
// - unless the user confirmed removing every copy of its group, one copy that stays is still the
//   object the search saw, reached without a link, and holds the same bytes now: read and
//   compared, not hashed (a bundle: is unchanged since the search, entry by entry).
// Otherwise it stays, with the reason. Paths travel as bytes: a name that is not valid UTF-8 is
// removed by its real name.
namespace DuplicateRemoval {

struct Copy {
  QByteArray path;  // real bytes
  QString shown;    // as the list shows it
  SimpleNodeData::Identity identity;
};

struct Item {
  Copy ticked;
  // Every copy of the group is ticked: the user confirmed that none stays.
  bool deleteAll = false;
  // The unticked copies of the group: the removal relies on one of them.
  QList<Copy> kept;
};

struct Outcome {
  bool removed = false;
  QString reason;      // why it stayed, when it did
  // Space really given back: the blocks of each file whose last name went (a file that keeps
  // another name frees nothing; a sparse file frees what it held, not its length). Also set when a
  // bundle stayed in part.
  uint64_t freed = 0;
  bool denied = false; // the system refused it (needs rights the removal did not have)
};

// The reasons a copy stays.
QString cancelledReason();       // "the removal was cancelled"
QString changedReason();         // "changed since the search"
QString noKeptCopyReason();      // "its kept copy changed since the search": none that stays is unchanged
QString keptUnreadableReason();  // "its kept copy cannot be read": none holds, and one could not be read

// The ticked leaves in order, each with the unticked copies of its group.
QList<Item> snapshot(const QList<TreeNodePtr>& ticked);
QList<Item> snapshot(const DuplicateOutlineModel& model);

// One removal run over many ticked copies: the invoking user, the home and that user's rights
// are looked up once for the run rather than per copy, and the folders the copies lie in stay open
// from one copy to the next (the copies of a run mostly share a few folders). Every check on the
// copies themselves is still made right before each removal. Used on one thread, and ended on it:
// the user's rights it takes for a copy stay with the thread until a copy needs others or the
// remover goes.
class Remover {
 public:
  Remover();
  ~Remover();
  Remover(const Remover&) = delete;
  Remover& operator=(const Remover&) = delete;

  // Checks and removes one ticked copy. A copy in the invoking user's home is removed with that
  // user's rights, anything else as root; the home itself, anything above it and "/" never.
  // A set cancel ends a long byte comparison early; the copy then stays.
  Outcome remove(const Item& item, const std::atomic_bool* cancel = nullptr);
  // The same with the rights of user (the caller's own when null).
  Outcome removeWithRights(const Item& item, const SafeFs::UserRights* user, const std::atomic_bool* cancel = nullptr);

 private:
  struct State;
  std::unique_ptr<State> d_;
};

// A run of one copy.
Outcome remove(const Item& item, const std::atomic_bool* cancel = nullptr);
Outcome removeWithRights(const Item& item, const SafeFs::UserRights* user, const std::atomic_bool* cancel = nullptr);

// Tests only: the moments in a ticked copy's removal where a test may change the copy, each
// before the check that must notice it. Nothing runs unless a test sets the hook.
enum class Moment {
  Compared,  // a kept copy's bytes read and found equal; the kept copy's stamp is read again next
  Judged,    // its kept copy compared (a bundle: found unchanged); its stamp is read again next
  LastLook,  // a file's stamp read again; its name is looked at once more, then unlinked
};
void setHookForTesting(std::function<void(Moment, const QByteArray& path)> hook);

}  // namespace DuplicateRemoval
