/*
 * Fills and reads the compact table. addFolder stores a folder and returns its index. add copies a
 * file's name into a 64 KiB arena chunk, packs the chunk and offset into one 32-bit field, and
 * interns the device number so each entry keeps a 16-bit index. name, path and item decode an
 * entry back on demand.
 */
#include "FileTable.h"

#include <algorithm>
#include <cstring>

uint32_t FileTable::addFolder(std::string_view path) {
  folders_.emplace_back(path);
  return uint32_t(folders_.size() - 1);
}

void FileTable::add(uint32_t folder, std::string_view name, const struct stat& st, bool reachedThroughLink) {
  // Names are at most NAME_MAX bytes, so one always fits in a fresh chunk.
  const size_t need = std::min(name.size(), kChunk - 1) + 1;
  // chunkUsed_ starts at kChunk, so the first add always opens a chunk; a name that does not fit
  // leaves the old chunk's tail unused.
  if (chunkUsed_ + need > kChunk) {
    chunks_.push_back(std::make_unique<char[]>(kChunk));
    chunkUsed_ = 0;
  }
  char* dst = chunks_.back().get() + chunkUsed_;
  std::memcpy(dst, name.data(), need - 1);
  dst[need - 1] = 0;

  Entry e;
  e.size = uint64_t(st.st_size);
  e.inode = uint64_t(st.st_ino);
  e.mtimeSec = st.st_mtim.tv_sec;
  e.mtimeNsec = uint32_t(st.st_mtim.tv_nsec);
  e.ctimeSec = st.st_ctim.tv_sec;
  e.ctimeNsec = uint32_t(st.st_ctim.tv_nsec);
  e.folder = folder;
  // The upper 16 bits hold the chunk index and the lower 16 the offset, which stays below 65536
  // because kChunk is 64 * 1024: chunk 2, offset 100 packs to 0x20064.
  e.name = uint32_t((chunks_.size() - 1) << 16 | chunkUsed_);
  // Linear search of the distinct devices seen. When the device is not found, dev - begin equals
  // devices_.size() before the push, which is the index the new device takes.
  const auto dev = std::find(devices_.begin(), devices_.end(), uint64_t(st.st_dev));
  e.device = uint16_t(dev - devices_.begin());
  if (dev == devices_.end()) devices_.push_back(uint64_t(st.st_dev));
  e.flags = reachedThroughLink ? ReachedThroughLink : 0;
  entries_.push_back(e);
  chunkUsed_ += need;
}

std::string_view FileTable::name(size_t i) const {
  const uint32_t n = entries_[i].name;
  // The view's length comes from the zero written by add.
  return chunks_[n >> 16].get() + (n & 0xFFFF);
}

std::string FileTable::path(size_t i) const {
  const std::string& folder = folders_[entries_[i].folder];
  std::string p;
  const std::string_view n = name(i);
  p.reserve(folder.size() + 1 + n.size());
  p.append(folder);
  // A folder that already ends in '/' gets no second slash: "/" and "a" give "/a".
  if (p.empty() || p.back() != '/') p.push_back('/');
  p.append(n);
  return p;
}

fileAttrbItem FileTable::item(size_t i) const {
  const Entry& e = entries_[i];
  fileAttrbItem it;
  it.filePathName = path(i);
  it.fileSize = e.size;
  it.md5 = e.md5;
  it.md5_1k = e.md5_1k;
  it.hasMd5 = e.flags & HasMd5;
  it.hasMd5_1k = e.flags & HasMd5_1k;
  it.ModificationDate = timespec{e.mtimeSec, long(e.mtimeNsec)};
  it.ChangeDate = timespec{e.ctimeSec, long(e.ctimeNsec)};
  it.device = device(i);
  it.inode = e.inode;
  it.reachedThroughLink = e.flags & ReachedThroughLink;
  return it;
}
