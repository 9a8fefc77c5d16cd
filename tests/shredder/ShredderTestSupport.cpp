/*
 * Sets up one Qt application, a private user-defaults folder and the resources folder for every
 * test in the binary, and supplies helpers for them. runList and runChosen build a fresh
 * RemoveFileAndFolder engine with a Recorder as its delegate and start it. waitForEnd then pumps
 * the event loop until the Recorder has seen removeObjEnd. Scratch, exists and readAll prepare and
 * inspect files on disk.
 */
#include "ShredderTestSupport.h"

#include "ResourcePaths.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace {

// A Qt application for the queued reports, the built srm as the trusted tool, and user defaults
// in a folder of the test's own.
class ShredderEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // XDG_CONFIG_HOME is set before the application is created, so user defaults resolve inside
    // this temporary folder.
    config_ = std::make_unique<QTemporaryDir>();
    ::setenv("XDG_CONFIG_HOME", config_->path().toLocal8Bit().constData(), 1);
    // Static, because QCoreApplication keeps referring to argc and argv for as long as it lives.
    static int argc = 1;
    static char name[] = "shredder_tests";
    static char* argv[] = {name, nullptr};
    app_ = std::make_unique<QCoreApplication>(argc, argv);
    ResourcePaths::setResourcesDirForTesting(QStringLiteral(ORVELLE_RESOURCES_DIR));
  }
  void TearDown() override {
    // The application goes first, before the folder holding its defaults is removed.
    app_.reset();
    config_.reset();
  }

 private:
  std::unique_ptr<QTemporaryDir> config_;
  std::unique_ptr<QCoreApplication> app_;
};

// Registered during static initialisation; gtest takes ownership of the environment and runs SetUp
// before any test.
[[maybe_unused]] auto* const g_env = ::testing::AddGlobalTestEnvironment(new ShredderEnvironment);

}  // namespace

void Recorder::removeProgress(float percent, const QString& path, int index) {
  percents.push_back(percent);
  indexes.push_back(index);
  paths.append(path);
  // Called after recording, so a test's hook already sees this report in the vectors.
  if (onProgress) onProgress(index);
}

bool waitForEnd(const Recorder& r) {
  // Ten minutes, only a guard against a hang.
  QDeadlineTimer guard(600000);
  while (r.ends == 0 && !guard.hasExpired()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  // Delivers events queued together with the end report.
  QCoreApplication::processEvents();
  // A second end report fails the wait just as a timeout does.
  return r.ends == 1;
}

namespace {
Recorder run(const FileObjList& list, const QString& srmPath, bool chosen) {
  Recorder r;
  RemoveFileAndFolder engine;
  engine.setDelegate(&r);
  // An empty path leaves the engine's own srm in place.
  if (!srmPath.isEmpty()) engine.setSrmPath(srmPath);
  if (chosen)
    engine.beginWithChosenItems(list);
  else
    engine.benginToTraskWithArr(list);
  EXPECT_TRUE(waitForEnd(r));
  // Every item in the engine's expanded list must be reported back in the end report.
  EXPECT_EQ(r.processed.size(), engine.allFilesArr().size());
  return r;
}
}  // namespace

Recorder runList(const FileObjList& list, const QString& srmPath) { return run(list, srmPath, false); }
Recorder runChosen(const FileObjList& chosen, const QString& srmPath) { return run(chosen, srmPath, true); }

QString Scratch::file(const QString& rel, const std::string& content) const {
  const QString p = path(rel);
  // Creates missing parent folders; an existing file is truncated and rewritten.
  QDir().mkpath(QFileInfo(p).path());
  std::ofstream(p.toStdString(), std::ios::binary) << content;
  return p;
}

QString Scratch::folder(const QString& rel) const {
  QDir().mkpath(path(rel));
  return path(rel);
}

bool exists(const QString& path) {
  struct stat st {};
  // lstat, so a link counts as existing even when it dangles and is never followed.
  return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

std::string readAll(const QString& path) {
  std::ifstream in(path.toStdString(), std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}
