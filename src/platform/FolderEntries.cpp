/*
 * Reads a folder's entries through the folder's own descriptor. The QString form encodes the path
 * and calls the byte form. The byte form opens the path without following a final link, lstats
 * each name relative to it, and sorts by decoded name.
 */
#include "FolderEntries.h"

#include "NativeName.h"

#include <QFile>

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Results are appended to what out already holds, and the sort covers all of it.
bool FolderEntries::read(const QString& path, std::vector<Entry>* out, const std::atomic<bool>* stop) {
  return read(NativeName::encode(path), out, stop);
}

bool FolderEntries::read(const QByteArray& path, std::vector<Entry>* out, const std::atomic<bool>* stop) {
  const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    ::close(fd);
    return false;
  }
  while (const dirent* de = ::readdir(dir)) {
    // A stop keeps the entries read so far, still sorts them and still returns true.
    if (stop && *stop) break;
    const char* n = de->d_name;
    // Skips exactly "." and ".."; a name such as "..x" is kept.
    if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
    struct stat st {};
    // A name that vanishes between readdir and fstatat is left out rather than failing the whole
    // read.
    if (::fstatat(::dirfd(dir), n, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    Entry e;
    e.nativeName = QByteArray(n);
    e.name = QFile::decodeName(e.nativeName);
    e.isDirectory = S_ISDIR(st.st_mode);
    e.isLink = S_ISLNK(st.st_mode);
    e.size = S_ISREG(st.st_mode) ? quint64(st.st_size) : 0;
    e.modified = qint64(st.st_mtim.tv_sec);
    e.device = quint64(st.st_dev);
    e.inode = quint64(st.st_ino);
    e.fileType = quint32(st.st_mode & S_IFMT);
    e.changedNs = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    e.modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    out->push_back(std::move(e));
  }
  ::closedir(dir);
  std::sort(out->begin(), out->end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
  return true;
}
