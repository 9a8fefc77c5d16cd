#pragma once
#include <QString>

// How the Duplicate Finder removes a file or a bundle for good: through the program's one safe
// remover, which never follows links and falls back to administrator rights.
namespace DuplicateRemover {
bool removePath(const QString& path);
}
