#pragma once
#include <string>
#include <vector>

// A private temporary folder for one test, removed with everything in it (links not followed).
class TestTree {
 public:
  TestTree();
  ~TestTree();
  const std::string& root() const { return root_; }
  std::string path(const std::string& rel) const { return root_ + "/" + rel; }
  // Writes a file (making its folders) with the given bytes.
  void write(const std::string& rel, const std::string& bytes) const;
  void mkdirs(const std::string& rel) const;

 private:
  std::string root_;
};

std::string randomBytes(size_t n, unsigned seed);
