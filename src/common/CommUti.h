#pragma once
#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <string>

// Class-level helpers: recursive sizes, size texts, the interface fonts, icon scaling and the
// folders the uninstaller searches.
class CommUti {
 public:
  // Bytes of the regular files in a tree (the file's own size for a file). Links are never
  // followed and the walk stays on the file system it starts on; 0 when nothing can be read.
  static uint64_t sizeOfFileRef(const QString& path);
  // The same for a path given by its bytes, for a name that is not valid text.
  static uint64_t sizeOfNativePath(const std::string& path);

  static QString convertVolSpace(uint64_t bytes);
  static QString longlongDiskSize(int64_t bytes);
  static QString longlongConvertVolSpace(int64_t bytes);
  static uint64_t volSpaceFromString(const QString& text);

  static QImage get120X120BigImage(const QImage& image, bool flipFlag, double amountReflected);
  static QImage get200X200BigImage(const QImage& image, bool flipFlag, double amountReflected);

  // Folders in the user's (the invoking user's home) and the machine-wide domain.
  static QStringList applicationPaths();
  static QStringList widgetPaths();
  static QStringList pluginPaths();
  static QStringList preferencePanePaths();

  // Whether a process of the invoking user runs the program of that name.
  static bool isBelongRunningApp(const QString& identifier);
  // Rich text: the main text in the main colour, the first occurrence of the change text bold.
  static QString setStringFontWithMainStr(const QString& mainStr, const QColor& mainColor,
                                          const QString& changeStr, const QColor& changeColor);

  static bool writLightFont(const QFont& font);
  static bool writRegularFont(const QFont& font);
  static bool writBoldFont(const QFont& font);
  static QString getLightFontName();
  static QString getRegularFontName();
  static QString getBoldFontName();
  // Fonts of the three interface families at a point size.
  static QFont lightFont(double points);
  static QFont regularFont(double points);
  static QFont boldFont(double points);
};
