// Makes the empty erasure-history database the application ships in its resources.
#include <sqlite3.h>
#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: mkdb <file>\n");
    return 64;
  }
  ::unlink(argv[1]);
  sqlite3* db = nullptr;
  if (sqlite3_open(argv[1], &db) != SQLITE_OK) {
    std::fprintf(stderr, "mkdb: cannot create %s\n", argv[1]);
    return 1;
  }
  const char* schema =
      "CREATE TABLE TimeBase (Time TEXT, Type TEXT);"
      "CREATE TABLE BaseTable (Itmes TEXT, ErasureAlgorithm TEXT, Result TEXT, Time TEXT);";
  char* err = nullptr;
  const int rc = sqlite3_exec(db, schema, nullptr, nullptr, &err);
  if (rc != SQLITE_OK) std::fprintf(stderr, "mkdb: %s\n", err ? err : "error");
  sqlite3_free(err);
  sqlite3_close(db);
  return rc == SQLITE_OK ? 0 : 1;
}
