#pragma once
#include "RemoveFileAndFolder.h"

#include <QTemporaryDir>
#include <functional>
#include <string>
#include <vector>

// Records what a run reports, in order.
struct Recorder : RemoveFileAndFolderDelegate {
  std::vector<float> percents;
  std::vector<int> indexes;
  QStringList paths;
  int fails = 0;
  int ends = 0;
  FileObjList processed;
  std::function<void(int index)> onProgress;

  void removeProgress(float percent, const QString& path, int index) override;
  void haveFailEraser() override { ++fails; }
  void removeObjEnd(const FileObjList& list) override {
    ++ends;
    processed = list;
  }
};

// Processes events until the run has reported its end (or a generous guard against a hang runs
// out: that is a failure, not a measurement).
bool waitForEnd(const Recorder& r);

// Starts a run of the prepared list with a fresh engine and waits for its end.
Recorder runList(const FileObjList& runList, const QString& srmPath = {});
Recorder runChosen(const FileObjList& chosen, const QString& srmPath = {});

// Files in a private temporary folder.
class Scratch {
 public:
  QString path(const QString& rel = {}) const { return rel.isEmpty() ? dir_.path() : dir_.path() + "/" + rel; }
  std::string std(const QString& rel = {}) const { return path(rel).toStdString(); }
  QString file(const QString& rel, const std::string& content) const;
  QString folder(const QString& rel) const;

 private:
  QTemporaryDir dir_;
};

bool exists(const QString& path);
std::string readAll(const QString& path);
