#pragma once
#include <string>
#include <vector>

// A private folder for one test (unique per process and test), with helpers to lay out files,
// links and mounts in it. Everything is removed, mounts detached first, when it goes.
class Scratch {
 public:
  explicit Scratch(const std::string& tag);
  ~Scratch();
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  const std::string& root() const { return root_; }
  std::string path(const std::string& rel) const { return root_ + "/" + rel; }
  void mkdirs(const std::string& rel, unsigned mode = 0755) const;
  void write(const std::string& rel, const std::string& bytes, unsigned mode = 0644) const;
  std::string read(const std::string& rel) const;  // "<missing>" when it cannot be read
  bool exists(const std::string& rel) const;       // not followed
  void link(const std::string& target, const std::string& rel) const;
  // Mounts a small tmpfs at rel (created when missing), detached in the destructor.
  bool mountTmpfs(const std::string& rel);
  // Binds the folder fromRel at rel (created when missing): a mount on the same device, which only
  // a check of mount roots tells from a plain folder. Detached in the destructor.
  bool bindMount(const std::string& fromRel, const std::string& rel);

 private:
  std::string root_;
  std::vector<std::string> mounts_;
};
