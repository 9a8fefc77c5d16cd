/*
 * Forwards the removal to the shared authorization object, passing the scanned identity along with
 * the path.
 */
#include "DuplicateRemover.h"

#include "JxAuthorization.h"

namespace DuplicateRemover {

bool removePath(const QString& path, const SafeFs::Identity& expected) {
  return JxAuthorization::shareJxAuthorization()->synFastRemovePath(path, expected);
}

}  // namespace DuplicateRemover
