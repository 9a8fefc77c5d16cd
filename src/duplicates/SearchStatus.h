#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <utility>

// What the searching thread and the thread that watches it share: the stop request and the path
// being worked on. Every phase of one search writes into the same status, so a reader never
// touches an object that the search may be destroying.
class SearchStatus {
 public:
  void requestStop() { stop_.store(true, std::memory_order_relaxed); }
  bool stopRequested() const { return stop_.load(std::memory_order_relaxed); }
  void clearStop() { stop_.store(false, std::memory_order_relaxed); }

  void setCurrentPath(std::string path) {
    std::lock_guard lock(mutex_);
    currentPath_ = std::move(path);
  }
  std::string currentPath() const {
    std::lock_guard lock(mutex_);
    return currentPath_;
  }

  // A folder the search could not enter, or a file it could not open or read: what it holds is
  // left out of the search. Each object counts once, however often it is met.
  void leaveOut(uint64_t device, uint64_t inode, bool folder) {
    std::lock_guard lock(mutex_);
    if (!leftOut_.insert({device, inode}).second) return;
    (folder ? foldersLeftOut_ : filesLeftOut_).fetch_add(1, std::memory_order_relaxed);
  }
  uint64_t foldersLeftOut() const { return foldersLeftOut_.load(std::memory_order_relaxed); }
  uint64_t filesLeftOut() const { return filesLeftOut_.load(std::memory_order_relaxed); }

 private:
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  std::string currentPath_;
  std::set<std::pair<uint64_t, uint64_t>> leftOut_;
  std::atomic<uint64_t> foldersLeftOut_{0};
  std::atomic<uint64_t> filesLeftOut_{0};
};
