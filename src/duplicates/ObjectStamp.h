#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

// What an object was when the search saw it: identity, type, size and both time stamps. The
// change time moves with every write, also one whose writer puts the modification time back, so
// two equal stamps mean the object was not touched in between.
struct ObjectStamp {
  uint64_t device = 0;
  uint64_t inode = 0;
  uint64_t size = 0;
  uint32_t type = 0;  // the S_IFMT bits
  int64_t mtimeSec = 0;
  int64_t mtimeNsec = 0;
  int64_t ctimeSec = 0;
  int64_t ctimeNsec = 0;

  static ObjectStamp of(const struct stat& st);
  bool known() const { return device != 0 || inode != 0; }
  bool sameObject(const struct stat& st) const {
    return uint64_t(st.st_dev) == device && uint64_t(st.st_ino) == inode;
  }
  // Same object, type, size and time stamps. A folder's size is left out: it says nothing about
  // its entries, which a bundle's manifest lists one by one.
  bool unchanged(const struct stat& st) const;
  bool operator==(const ObjectStamp&) const = default;
};

// Every entry of an application bundle as the search saw it: the bundle folder itself (empty
// relative path), its folders, files and links, sorted by relative path.
struct BundleEntry {
  std::string relPath;
  ObjectStamp stamp;
  bool operator==(const BundleEntry&) const = default;
};
using BundleManifest = std::vector<BundleEntry>;

// Reads the manifest of the bundle folder `name` inside the folder dirFd: never following a link,
// never leaving the bundle's mount. False when it cannot be read whole; unreadable (when given)
// then says whether the system kept a folder of it from being read.
bool readBundleManifest(int dirFd, const std::string& name, BundleManifest& out, bool* unreadable = nullptr);
