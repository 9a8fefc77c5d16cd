// Makes the empty erasure-history database the application ships in its resources. An existing
// file is the user's history: it is never replaced, so a rebuild or an update keeps every run.
#include <sqlite3.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool makeSchema(const char* path) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path, &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "mkdb: cannot open %s\n", path);
    sqlite3_close(db);
    return false;
  }
  const char* schema =
      "CREATE TABLE TimeBase (Time TEXT, Type TEXT);"
      "CREATE TABLE BaseTable (Itmes TEXT, ErasureAlgorithm TEXT, Result TEXT, Time TEXT);";
  char* err = nullptr;
  const int rc = sqlite3_exec(db, schema, nullptr, nullptr, &err);
  if (rc != SQLITE_OK) std::fprintf(stderr, "mkdb: %s\n", err ? err : "error");
  sqlite3_free(err);
  return sqlite3_close(db) == SQLITE_OK && rc == SQLITE_OK;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: mkdb <file>\n");
    return 64;
  }
  const std::string target = argv[1];
  struct stat st {};
  if (::lstat(target.c_str(), &st) == 0) return 0;
  if (errno != ENOENT) {
    std::fprintf(stderr, "mkdb: %s: %s\n", target.c_str(), std::strerror(errno));
    return 1;
  }
  // Built under a private name, then linked into place: link() never replaces a file that
  // appeared meanwhile, and a half-made database is never seen under the real name.
  std::string temp = target + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) {
    std::fprintf(stderr, "mkdb: cannot create a file beside %s: %s\n", target.c_str(), std::strerror(errno));
    return 1;
  }
  ::close(fd);
  bool ok = makeSchema(temp.c_str());
  if (ok && ::link(temp.c_str(), target.c_str()) != 0 && errno != EEXIST) {
    std::fprintf(stderr, "mkdb: cannot create %s: %s\n", target.c_str(), std::strerror(errno));
    ok = false;
  }
  ::unlink(temp.c_str());
  return ok ? 0 : 1;
}
