#pragma once
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

// A private folder for one test, holding a copy of a shipped settings file when asked.
struct TestFolder {
  QTemporaryDir dir;
  QString path(const QString& name) const { return dir.path() + "/" + name; }
  void write(const QString& name, const QByteArray& bytes) const {
    QFile f(path(name));
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(bytes);
  }
  QByteArray read(const QString& name) const {
    QFile f(path(name));
    f.open(QIODevice::ReadOnly);
    return f.readAll();
  }
};
