#include "DuplicateRemover.h"

#include "JxAuthorization.h"

namespace DuplicateRemover {

bool removePath(const QString& path) { return JxAuthorization::shareJxAuthorization()->synFastRemovePath(path); }

}  // namespace DuplicateRemover
