#include "DuplicateRemover.h"

namespace DuplicateRemover {

bool removePath(const QString& path) {
  (void)path;
  return false;
}

}  // namespace DuplicateRemover
