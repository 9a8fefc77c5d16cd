#pragma once
#include <QString>

#include <fstream>
#include <sstream>
#include <string>

// What the srm tests share: the srm the build made, and whole-file writes and reads.
inline const QString kSrm = QStringLiteral(ORVELLE_RESOURCES_DIR "/srm");

inline void writeFile(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}
