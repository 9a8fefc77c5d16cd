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
  return ::lstat(QFile::encodeName(path).constData(), &st) != 0 && errno == ENOENT;
}
}  // namespace

DoRemoveObj::DoRemoveObj(const QStringList& allFilesArr, QObject* parent)
    : QObject(parent), allFilesArr_(allFilesArr), srmPath_(ResourcePaths::trustedTool(QStringLiteral("srm"))) {}

DoRemoveObj::~DoRemoveObj() {
  if (pEraser_) {
    pEraser_->disconnect(this);
    pEraser_->kill();
    pEraser_->waitForFinished(5000);
  }
}

bool DoRemoveObj::runTaskWithPath() {
  while (!cancelled_ && idx_ < allFilesArr_.size()) {
    filePathStr_ = allFilesArr_[idx_];
    if (srmPath_.isEmpty()) {
      qCWarning(lcRemoveObj) << "srm is missing from Resources or could be changed by others";
      failed_ << filePathStr_;
      ++idx_;
      continue;
    }
    struct stat st {};
    if (::lstat(QFile::encodeName(filePathStr_).constData(), &st) == 0 && S_ISREG(st.st_mode))
      RemoveFileAndFolder::clearImmutable(filePathStr_);
    tail_.clear();
    pEraser_ = new QProcess(this);
    pEraser_->setProgram(srmPath_);
    pEraser_->setArguments({QStringLiteral("-fsvrz"), filePathStr_});
    pEraser_->setProcessChannelMode(QProcess::MergedChannels);
    pEraser_->setStandardInputFile(QProcess::nullDevice());
    // Drained as it comes so that a talkative srm never stalls; only the end is kept for the log.
    connect(pEraser_, &QProcess::readyRead, this, [this] {
      tail_ += pEraser_->readAll();
      if (tail_.size() > 4096) tail_ = tail_.right(4096);
    });
    connect(pEraser_, &QProcess::finished, this, &DoRemoveObj::doneErasing);
    connect(pEraser_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError e) {
      if (e == QProcess::FailedToStart) doneErasing(-1, QProcess::CrashExit);
    });
    pEraser_->start();
    return true;
  }
  end();
  return false;
}

void DoRemoveObj::doneErasing(int exitCode, QProcess::ExitStatus status) {
  if (!pEraser_) return;
  QProcess* p = pEraser_;
  pEraser_ = nullptr;
  p->disconnect(this);
  tail_ += p->readAll();
  p->deleteLater();
  const bool ok = status == QProcess::NormalExit && exitCode == 0 && isGone(filePathStr_);
  if (!ok) {
    failed_ << filePathStr_;
    qCWarning(lcRemoveObj).noquote() << "srm failed on" << filePathStr_ << "exit" << exitCode
                                     << QString::fromLocal8Bit(tail_).trimmed();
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
