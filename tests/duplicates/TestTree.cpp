/*
 * Gives each test its own folder, made with a unique name under the system temp directory; files
 * are written into it by relative path. On destruction the folder is removed with
 * SafeFs::removeTree, and std::filesystem::remove_all is tried only if that reports failure.
 */
#include "TestTree.h"

#include "SafeFs.h"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

TestTree::TestTree() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "dups-test-XXXXXX").string();
  // mkdtemp replaces the six X characters in place, so it needs the writable buffer of a non-const
  // string.
  if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp");
  root_ = tmpl;
}

TestTree::~TestTree() {
  // Removed relative to the folders held, so that paths longer than PATH_MAX go too.
  if (SafeFs::removeTree(root_, SafeFs::Identity{}).ok) return;
  std::error_code ec;
  std::filesystem::remove_all(root_, ec);
}

void TestTree::mkdirs(const std::string& rel) const { std::filesystem::create_directories(path(rel)); }

void TestTree::write(const std::string& rel, const std::string& bytes) const {
  const std::filesystem::path p = path(rel);
  std::filesystem::create_directories(p.parent_path());
  const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size())) throw std::runtime_error("write");
  ::close(fd);
}

std::string randomBytes(size_t n, unsigned seed) {
  // Seeding the engine makes the bytes repeatable: the same n and seed always give the same
  // string.
  std::mt19937 g(seed);
  std::string s(n, '\0');
  for (char& c : s) c = char(g());
  return s;
}
