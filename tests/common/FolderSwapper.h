#pragma once
// The attacker of the race tests: a second thread that, over and over, moves a real folder aside,
// puts a link to a folder outside in its place, then puts the real folder back. Whatever works on
// paths below the folder meanwhile meets either the real folder or the link.
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

class FolderSwapper {
 public:
  // folder: the real folder to swap; outside: where the link points. whileReal, when given, runs on
  // the attacker's thread each time the real folder is back in place (to refill it safely).
  FolderSwapper(std::string folder, std::string outside, std::function<void()> whileReal = {})
      : folder_(std::move(folder)),
        outside_(std::move(outside)),
        aside_(folder_ + ".swap-aside"),
        tmp_(folder_ + ".swap-link"),
        whileReal_(std::move(whileReal)),
        thread_([this] { run(); }) {}
  FolderSwapper(const FolderSwapper&) = delete;
  FolderSwapper& operator=(const FolderSwapper&) = delete;
  ~FolderSwapper() { stop(); }

  // Ends the swapping and leaves the real folder in its place (when it is still there at all).
  void stop() {
    if (!thread_.joinable()) return;
    stop_ = true;
    thread_.join();
    struct stat st {};
    if (::lstat(aside_.c_str(), &st) == 0) {
      ::unlink(folder_.c_str());
      ::rename(aside_.c_str(), folder_.c_str());
    }
    ::unlink(tmp_.c_str());
  }
  // How many times the link stood in the folder's place.
  int swaps() const { return swaps_; }

 private:
  void run() {
    while (!stop_) {
      if (whileReal_) whileReal_();
      // A folder that is not there (yet, or any more: removed by the work) is waited for.
      struct stat st {};
      if (::lstat(folder_.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || ::rename(folder_.c_str(), aside_.c_str()) != 0) {
        std::this_thread::yield();
        continue;
      }
      // A link left over from a lost race is simply put in place.
      if (::symlink(outside_.c_str(), tmp_.c_str()) != 0 && errno != EEXIST) {
        ::rename(aside_.c_str(), folder_.c_str());
        continue;
      }
      if (::rename(tmp_.c_str(), folder_.c_str()) == 0) ++swaps_;
      std::this_thread::yield();
      ::unlink(folder_.c_str());
      ::rename(aside_.c_str(), folder_.c_str());
    }
  }

  const std::string folder_, outside_, aside_, tmp_;
  const std::function<void()> whileReal_;
  std::atomic_bool stop_{false};
  std::atomic_int swaps_{0};
  std::thread thread_;
};
