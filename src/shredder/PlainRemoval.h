#pragma once
#include <string>
#include <sys/stat.h>

// Removal without overwriting, for what holds no data to erase: empty files, empty folders, links,
// FIFOs and chosen application bundles. A thin front of SafeFs: the path is reached without
// following a link, every step is relative to the folder's descriptor and checked against the
// entry seen, and a removal never enters another mount.
namespace PlainRemoval {

// Removes the entry at path if it is still the one described by seen (a folder must be empty).
// On success, syncFd (when not null and still -1) receives a descriptor of its folder that the
// caller closes after syncing the file system.
bool removeEntry(const std::string& path, const struct stat& seen, int* syncFd = nullptr);

// Removes a whole tree, contents first, staying on the file system it starts on.
bool removeTree(const std::string& path, const struct stat& seen, int* syncFd = nullptr);

// Whether the folder at path (reached without links) has no entries; false when it cannot be read.
bool folderIsEmpty(const std::string& path);
// Whether the folder fd has no entries (fd is not consumed).
bool folderIsEmpty(int dirFd);

}  // namespace PlainRemoval
