/*
 * Removes the list as a chain of child processes. runTaskWithPath starts one srm ToolTask and
 * returns. Its ended signal lands in doneErasing, which records the outcome, steps idx_ and calls
 * runTaskWithPath again. end runs once, guarded by ended_: it counts every path from idx_ on as
 * failed and tells the delegate. cancel sets cancelled_, so the loop stops at its next check.
 */
#include "DoRemoveObj.h"

#include "RemoveFileAndFolder.h"
#include "ResourcePaths.h"

#include <QFile>
#include <QLoggingCategory>

#include <cerrno>
#include <sys/stat.h>

Q_LOGGING_CATEGORY(lcRemoveObj, "orvelle.removeobj", QtWarningMsg)

namespace {
bool isGone(const QString& path) {
  struct stat st {};
  // A path counts as gone only when lstat fails with ENOENT; any other error, such as a denied
  // permission, leaves it counted as failed.
  return ::lstat(QFile::encodeName(path).constData(), &st) != 0 && errno == ENOENT;
}
}  // namespace

DoRemoveObj::DoRemoveObj(const QStringList& allFilesArr, QObject* parent)
    : QObject(parent), allFilesArr_(allFilesArr), srmPath_(ResourcePaths::trustedTool(QStringLiteral("srm"))) {}

// A task still running is a child of the remover and is killed with it.
DoRemoveObj::~DoRemoveObj() = default;

bool DoRemoveObj::runTaskWithPath() {
  while (!cancelled_ && idx_ < allFilesArr_.size()) {
    filePathStr_ = allFilesArr_[idx_];
    // Without a trusted srm every path fails in turn without starting a process, and the loop
    // reaches end before it returns.
    if (srmPath_.isEmpty()) {
      qCWarning(lcRemoveObj) << "srm is missing from Resources or could be changed by others";
      failed_ << filePathStr_;
      ++idx_;
      continue;
    }
    struct stat st {};
    if (::lstat(QFile::encodeName(filePathStr_).constData(), &st) == 0 && S_ISREG(st.st_mode))
      RemoveFileAndFolder::clearImmutable(filePathStr_);
    pEraser_ = new ToolTask(srmPath_, {QStringLiteral("-fsvrz"), filePathStr_}, this);
    connect(pEraser_, &ToolTask::ended, this, &DoRemoveObj::doneErasing);
    pEraser_->start();
    return true;
  }
  end();
  return false;
}

void DoRemoveObj::doneErasing(int exitCode, bool normalExit) {
  if (!pEraser_) return;
  ToolTask* t = pEraser_;
  pEraser_ = nullptr;
  t->deleteLater();
  // A zero exit is not enough on its own; the path must also be absent afterwards.
  const bool ok = normalExit && exitCode == 0 && isGone(filePathStr_);
  if (!ok) {
    failed_ << filePathStr_;
    qCWarning(lcRemoveObj).noquote() << "srm failed on" << filePathStr_ << "exit" << exitCode
                                     << QString::fromLocal8Bit(t->output()).trimmed();
  }
  ++idx_;
  runTaskWithPath();
}

void DoRemoveObj::cancel() {
  if (ended_) return;
  cancelled_ = true;
  if (pEraser_) {
    pEraser_->terminate();  // its finished signal ends the list
    return;
  }
  end();
}

void DoRemoveObj::end() {
  if (ended_) return;
  ended_ = true;
  for (qsizetype i = idx_; i < allFilesArr_.size(); ++i) failed_ << allFilesArr_[i];
  if (delegate_) delegate_->removeObjEnd();
}
