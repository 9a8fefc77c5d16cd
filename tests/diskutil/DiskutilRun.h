#pragma once
// Our diskutil as a real child process, with its volumes root inside the test volume's folder.
#include "LoopVolume.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

struct ToolRun {
  int code = -1;  // -1 when it crashed or did not end in time
  QString out, err;
};

inline ToolRun diskutil(const QStringList& args, const LoopVolume& v, const QString& cwd = {}) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("ORVELLE_VOLUMES_ROOT", v.volumesRoot());
  p.setProcessEnvironment(env);
  if (!cwd.isEmpty()) p.setWorkingDirectory(cwd);
  p.start(QStringLiteral(ORVELLE_RESOURCES_DIR "/diskutil"), args);
  ToolRun r;
  if (!p.waitForFinished(5 * 60 * 1000)) return r;
  r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.out = QString::fromUtf8(p.readAllStandardOutput());
  r.err = QString::fromUtf8(p.readAllStandardError());
  return r;
}
