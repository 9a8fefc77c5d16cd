#pragma once
#include <atomic>
#include <mutex>
#include <string>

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

 private:
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  std::string currentPath_;
};
