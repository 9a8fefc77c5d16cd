#pragma once
#include <QString>

// The system paths the file chooser marks and will not let the user tick one by one: the values
// of "SystemFile.plist" in Resources under the keys "0", "1", … up to its count minus 1.
class SystemFolder {
 public:
  // Exact match; false for a missing, empty or unreadable list. The list is read at every call.
  static bool isSystemFileWithFilePath(const QString& path);
};
