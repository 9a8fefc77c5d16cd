#pragma once
#include "SafeFs.h"

#include <QString>

// How the Duplicate Finder removes a file or a bundle for good: through the program's one safe
// remover, which never follows links and falls back to administrator rights.
namespace DuplicateRemover {
// Only the object scanned (expected) is removed; anything else now at the path is left alone.
bool removePath(const QString& path, const SafeFs::Identity& expected);
}
