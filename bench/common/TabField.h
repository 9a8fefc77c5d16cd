#pragma once
// A value for one field of a tab-separated output line: tabs and line breaks in it become spaces.
#include <QByteArray>
#include <QString>

inline QByteArray tabField(const QString& s) {
  QString t = s;
  t.replace(QLatin1Char('\t'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
  return t.toUtf8();
}
