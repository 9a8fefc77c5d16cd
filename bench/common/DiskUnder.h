#pragma once
// The disk under a folder, and a loop device dressed as that disk. Some peers choose their path by
// what the device says of itself (rmlint reads queue/rotational and takes its spinning-disk path,
// an fsync and a FIEMAP per file, on a rotational device), and the kernel's read-ahead and request
// sizes follow the queue's settings: a loop device keeps its own unless told. Plain C++.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace bench {

inline std::string readSysfs(const std::string& path) {
  std::ifstream in(path);
  std::string value;
  std::getline(in, value);
  return value;
}

inline bool writeSysfs(const std::string& path, const std::string& value) {
  std::ofstream out(path);
  out << value << '\n';
  out.close();
  return out.good();
}

// The sysfs folder of the whole disk that holds path's file system (/sys/devices/…/block/vda for a
// folder on vda1); empty when that file system has no block device of its own (tmpfs, overlay, a
// network file system), where a loop image or a direct write would measure memory, not a disk.
inline std::string diskUnder(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || major(st.st_dev) == 0) return {};
  const std::string link = "/sys/dev/block/" + std::to_string(major(st.st_dev)) + ":" + std::to_string(minor(st.st_dev));
  char* real = ::realpath(link.c_str(), nullptr);
  if (!real) return {};
  std::string dir = real;
  std::free(real);
  if (::access((dir + "/partition").c_str(), F_OK) == 0) dir.erase(dir.rfind('/'));
  return ::access((dir + "/queue").c_str(), F_OK) == 0 ? dir : std::string{};
}

inline std::string baseName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// The scheduler a queue uses: the bracketed name of queue/scheduler ("none [mq-deadline] kyber").
inline std::string activeScheduler(const std::string& queue) {
  const std::string all = readSysfs(queue + "/scheduler");
  const size_t open = all.find('['), close = all.find(']');
  return open == std::string::npos || close == std::string::npos ? std::string{} : all.substr(open + 1, close - open - 1);
}

// Copies to the loop device (/dev/loopN) the queue settings of the disk under its image: rotational,
// read_ahead_kb, the scheduler, max_sectors_kb (as far as the loop device takes it). Returns one
// line for the benchmark's output saying what the device now presents and what still differs.
inline std::string presentLoopAsDisk(const std::string& device, const std::string& image) {
  const std::string loop = baseName(device);
  const std::string disk = diskUnder(image);
  const std::string q = "/sys/block/" + loop + "/queue";
  if (disk.empty())
    return loop + ": the image lies on no disk of its own; the device keeps its own settings (rotational=" +
           readSysfs(q + "/rotational") + ")";
  const std::string dq = disk + "/queue", name = baseName(disk);
  std::string note = loop + " presented as " + name + ":";
  std::string differs;
  const std::string rotational = readSysfs(dq + "/rotational");
  writeSysfs(q + "/rotational", rotational);
  note += " rotational=" + readSysfs(q + "/rotational");
  if (readSysfs(q + "/rotational") != rotational)
    differs += "; rotational stays " + readSysfs(q + "/rotational") + " against " + name + "'s " + rotational +
               ": a peer that reads it (rmlint) takes another path than on " + name;
  const std::string readAhead = readSysfs(dq + "/read_ahead_kb");
  writeSysfs(q + "/read_ahead_kb", readAhead);
  note += " read_ahead_kb=" + readSysfs(q + "/read_ahead_kb");
  const std::string scheduler = activeScheduler(dq);
  if (!scheduler.empty()) writeSysfs(q + "/scheduler", scheduler);
  note += " scheduler=" + activeScheduler(q);
  const std::string sectors = readSysfs(dq + "/max_sectors_kb");
  const long want = std::atol(sectors.c_str()), most = std::atol(readSysfs(q + "/max_hw_sectors_kb").c_str());
  writeSysfs(q + "/max_sectors_kb", std::to_string(most > 0 && want > most ? most : want));
  note += " max_sectors_kb=" + readSysfs(q + "/max_sectors_kb");
  if (readSysfs(q + "/max_sectors_kb") != sectors)
    differs += "; max_sectors_kb " + name + ": " + sectors + ", more than the loop device takes";
  return note + differs;
}

}  // namespace bench
