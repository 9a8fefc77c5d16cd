#pragma once
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <cstdint>

// Class-level helpers over the settings file, size texts, erasure levels and the system.
class PublicUtilities {
 public:
  static QString convertVolSpace(uint64_t bytes);
  static QString longlongDiskSize(int64_t bytes);
  static QString longlongConvertVolSpace(int64_t bytes);
  static uint64_t volSpaceFromString(const QString& text);
  static bool isMoreThan2GB(int64_t bytes);
  static QString fileSystemTypeForInt(int index, bool isDmg);

  // Display name of an erasure level given as a pass count, and of the current one.
  static QString eraserLevelName(int passes);
  static QString getEraserTimes();

  static QVariant getUpDataHistoryStr(const QString& key);
  static bool writeUpDataHistoryStr(const QString& key, const QVariant& value);
  static QString getIsFristLoad();
  static bool setIsFristLoad();
  static QVariant getUpDataTimeStr();
  static bool writeUpDataTimeStr(const QVariant& value);

  // Whether a public web site answers within five seconds; blocks the calling thread.
  static bool isCanBeUseNetWork();
  static QDateTime convertDateFromString(const QString& text);

  // The system version as major * 100 + minor (Debian 12 → 1200).
  static int getSystemVersion();
  static void getSystemVersionMajor(unsigned* major, unsigned* minor, unsigned* bugFix);
  // Decodes an os-release VERSION_ID or a kernel release ("12", "6.1.0-18-amd64").
  static bool parseVersion(const QString& text, unsigned* major, unsigned* minor, unsigned* bugFix);
};
