// The repair screen's jobs: rename, format (or reformat) and eject, and how their ends are shown.
#include "RepairDiskViewController.h"

#include "VolumeListModel.h"

#include "CommUti.h"
#include "RepairNames.h"
#include "SidebarLock.h"
#include "TextImageButton.h"
#include "VolumeRecords.h"

#include <QLabel>
#include <QLineEdit>
#include <QTimer>

namespace {
// Decides through VolumeRecords whether a volume is off limits. Rename then does nothing, and
// format redraws the buttons or shows a failure dialog.
bool isSystemVolume(const VolumeObj& v) { return VolumeRecords::isSystem(v); }

// Done maps to Success and Partial to Warning. Failed, and any value not listed, falls through to
// Failure.
RepairResultViewController::Kind kindOf(RepairJob::Outcome::Result r) {
  switch (r) {
    case RepairJob::Outcome::Done: return RepairResultViewController::Kind::Success;
    case RepairJob::Outcome::Partial: return RepairResultViewController::Kind::Warning;
    case RepairJob::Outcome::Failed: break;
  }
  return RepairResultViewController::Kind::Failure;
}
}  // namespace

// Ignored while a scan or job runs, with nothing chosen, or for a system volume. The selection is
// copied into renameVolume_, so the target is fixed when the editor opens. editStr_ starts null
// and only controlTextDidChange sets it, so Save can tell an untouched field from one that was
// emptied.
void RepairDiskViewController::renameButtonAction() {
  if (isScanV() || selectVolume_.volumePath.isEmpty() || isSystemVolume(selectVolume_)) return;
  renameVolume_ = selectVolume_;
  hideActionButtons();
  noteLabel_->hide();
  eidtNameTextFiled_->setText(renameVolume_.volumeName);
  EidtNameView_->show();
  eidtNameTextFiled_->setFocus();
  eidtNameTextFiled_->selectAll();
  editStr_ = QString();
  isRenameEdit_ = true;
}

void RepairDiskViewController::controlTextDidChange(const QString& text) {
  eidtNameTextFiled_->setFont(CommUti::lightFont(14));
  // Never null once something was typed, even when the field was emptied.
  editStr_ = text.isNull() ? QStringLiteral("") : text;
}

// Ignored unless the editor is open and no job runs. With nothing typed it closes the editor and
// restores the buttons. Otherwise the typed text becomes a name for the volume's file system and
// is checked before any job exists.
void RepairDiskViewController::saveButtonAction() {
  if (!isRenameEdit_ || job_) return;
  if (RepairNames::isNothingTyped(editStr_)) {
    closeNameEditor();
    changeButtonPoint();
    reloadTable();
    return;
  }
  const QString name = RepairNames::renameName(editStr_, renameVolume_.diskType);
  const QString problem = RepairNames::renameProblem(name, renameVolume_.diskType);
  if (!problem.isEmpty()) {
    // The editor stays open with what was typed, so that it can be corrected.
    noteLabel_->setText(problem + QLatin1Char('.'));
    noteLabel_->show();
    return;
  }
  closeNameEditor();
  // startJob returns false only when the volume has no device, so this dialog covers only that
  // case. A failure of the job itself is reported from jobFinished.
  if (!startJob(RepairJob::Verb::Rename, renameVolume_, name, {}))
    showResult(RepairResultViewController::Kind::Failure, QStringLiteral("Rename failed"),
               QStringLiteral("\"%1\" has no device to rename; nothing was changed.").arg(renameVolume_.volumeName));
}

// Does nothing when the editor is closed. Otherwise it puts back the mode's buttons for the volume
// still selected.
void RepairDiskViewController::cancelRenameAction() {
  if (!isRenameEdit_) return;
  closeNameEditor();
  changeButtonPoint();
}

// A system volume opens no dialog; the buttons are only redrawn. Otherwise the volume is kept in
// formatVolume_, and any earlier confirmation is closed before a new one opens.
void RepairDiskViewController::formatButtonAction() {
  if (isScanV() || selectVolume_.volumePath.isEmpty()) return;
  if (isSystemVolume(selectVolume_)) {
    changeButtonPoint();
    return;
  }
  formatVolume_ = selectVolume_;
  if (makeSureFormatVC_) makeSureFormatVC_->closeWindow();
  auto* vc = new MakeSureFormatViewController;
  vc->setDelegate(this);
  const QString diskType = formatVolume_.diskType;
  // The disk type is captured by value, so the check judges the volume the dialog was opened for.
  // Types that use a reformat keep their name, so nothing is checked for them.
  vc->setNameCheck([diskType](const QString& name, const QString& type) {
    if (RepairNames::usesReformat(diskType)) return QString();
    return RepairNames::formatProblem(RepairNames::formatName(name, type), type);
  });
  vc->setName(formatVolume_.volumeName, formatVolume_.diskType);
  makeSureFormatVC_ = vc;
  presentDialog(vc, mainWindow());
}

// Runs when the confirmation is accepted. It uses the volume kept at opening and falls back to the
// current selection. It clears formatVolume_ so a later call cannot reuse it. The name is checked
// again here before any job starts.
void RepairDiskViewController::makeSureToFormatSelectVolumeWithName(const QString& name, const QString& type) {
  if (job_) return;
  const VolumeObj volume = formatVolume_.volumePath.isEmpty() ? selectVolume_ : formatVolume_;
  formatVolume_ = VolumeObj{};
  const QString title = QStringLiteral("Format failed");
  // A system volume gets a failure dialog with its refusal, and nothing runs.
  if (isSystemVolume(volume)) {
    showResult(RepairResultViewController::Kind::Failure, title,
               QStringLiteral("This volume cannot be formatted: %1; nothing was changed.").arg(volume.refusal));
    return;
  }
  bool started = false;
  if (RepairNames::usesReformat(volume.diskType)) {
    // APFS and NTFS volumes keep their name and file system.
    started = startJob(RepairJob::Verb::Reformat, volume, {}, {});
  } else {
    const QString newName = RepairNames::formatName(name, type);
    const QString problem = RepairNames::formatProblem(newName, type);
    if (!problem.isEmpty()) {
      showResult(RepairResultViewController::Kind::Failure, title, problem + QStringLiteral("; nothing was changed."));
      return;
    }
    started = startJob(RepairJob::Verb::EraseVolume, volume, newName, type);
  }
  // started stays false only when startJob found no device to fix.
  if (!started)
    showResult(RepairResultViewController::Kind::Failure, title,
               QStringLiteral("\"%1\" has no device to format; nothing was changed.").arg(volume.volumeName));
}

void RepairDiskViewController::ejectButtonAction() {
  if (isScanV() || selectVolume_.volumePath.isEmpty()) return;
  // Only a removable volume with no eject refusal starts a job. Otherwise the redraw leaves Eject
  // disabled and shows the reason below it.
  if (!selectVolume_.bCanEject || !selectVolume_.ejectRefusal.isEmpty()) {
    changeButtonPoint();
    return;
  }
  if (!startJob(RepairJob::Verb::Eject, selectVolume_, {}, {}))
    showResult(RepairResultViewController::Kind::Failure, QStringLiteral("Eject failed"),
               QStringLiteral("\"%1\" has no device to eject.").arg(selectVolume_.volumeName));
}

// The target is fixed from the volume now, so later scans cannot redirect the job; an empty target
// returns false with nothing started. Format and reformat take the sidebar lock first. The buttons
// are redrawn after job_ is set, so isScanV() is true and they stay hidden until the job ends.
bool RepairDiskViewController::startJob(RepairJob::Verb verb, const VolumeObj& volume, const QString& name,
                                        const QString& type) {
  const RepairTarget target = RepairTarget::snapshot(volume);
  if (target.isEmpty()) return false;
  job_ = std::make_unique<RepairJob>(RepairJob::Request{verb, target, name, type});
  // Connected before start, so no finished signal is lost.
  connect(job_.get(), &RepairJob::finished, this, &RepairDiskViewController::jobFinished);
  const bool formatting = verb == RepairJob::Verb::EraseVolume || verb == RepairJob::Verb::Reformat;
  if (formatting) sidebarLock_ = std::make_unique<SidebarLock>(superDelegate_);
  loadPro_->show();
  changeButtonPoint();
  job_->start();
  if (!formatting) return true;
  auto* vc = new FormatProViewController;
  vc->setVolumeName(volume.volumeName);
  // Progress goes straight to the dialog. Qt drops this connection when either the job or the
  // dialog is destroyed.
  connect(job_.get(), &RepairJob::progressChanged, vc, &FormatProViewController::setProgress);
  formatProVC_ = vc;
  // The job reports only through queued calls, so its end comes after this dialog has started
  // (or closes it before it runs, and this returns at once).
  presentDialog(vc, mainWindow());
  return true;
}

void RepairDiskViewController::jobFinished(const RepairJob::Outcome& outcome) {
  // Guarded by job_, so a second finished signal does nothing.
  if (!job_) return;
  const RepairJob::Request rq = job_->request();
  // This runs inside the job's own signal: it goes once the signal is done.
  job_.release()->deleteLater();
  // Released here for every outcome, so the lock lasts exactly from the format's start to its end.
  sidebarLock_.reset();
  if (formatProVC_) formatProVC_->closeWindow();
  loadPro_->hide();
  // A rename that did not fail outright shows its new name at once in the row and the selection,
  // before the rescan.
  if (rq.verb == RepairJob::Verb::Rename && outcome.result != RepairJob::Outcome::Failed) {
    const int row = model_->rowOf(rq.target.deviceNode);
    if (row >= 0) {
      VolumeObj renamed = model_->volumes()[row];
      renamed.volumeName = rq.name;
      model_->updateRecord(renamed);
    }
    if (selectVolume_.volumePath == rq.target.deviceNode) selectVolume_.volumeName = rq.name;
    reloadTable();
  }
  // The rescan below always runs, so a scan asked for during the job is covered and the flag can
  // be cleared.
  scanAfterJob_ = false;
  // This lets scanFinished keep the choice when the same device node returns at a new mount point.
  // Eject is left out because its volume goes away.
  if (rq.verb != RepairJob::Verb::Eject && selectVolume_.volumePath == rq.target.deviceNode)
    movedByJob_ = rq.target.deviceNode;
  changeButtonPoint();
  // job_ is already null, so this reaches the scanner instead of being deferred again.
  getallVolumes();
  // Emitted once the screen has taken in the result and before any dialog opens.
  Q_EMIT jobEnded(outcome);

  switch (rq.verb) {
    case RepairJob::Verb::EraseVolume:
    case RepairJob::Verb::Reformat:
      lastFormatOutcome_ = outcome;
      // The end dialog follows after endDelayMs_ (1000 by default). The outcome is stored because
      // the lambda captures only this. A timer bound to this is dropped if the screen goes first.
      QTimer::singleShot(endDelayMs_, this, [this] { showFormatEndWindow(); });
      break;
    case RepairJob::Verb::Rename:
      // A full rename gets a success dialog naming the new name. Partial gets a warning and Failed
      // a failure, both carrying the job's message.
      if (outcome.result == RepairJob::Outcome::Done)
        showResult(RepairResultViewController::Kind::Success, QStringLiteral("Rename complete"),
                   QStringLiteral("The volume is now named \u201C%1\u201D.").arg(rq.name));
      else
        showResult(kindOf(outcome.result),
                   outcome.result == RepairJob::Outcome::Partial ? QStringLiteral("Rename incomplete")
                                                                 : QStringLiteral("Rename failed"),
                   outcome.message);
      break;
    case RepairJob::Verb::Eject:
      // A successful eject shows no dialog; only Partial and Failed are reported.
      if (outcome.result != RepairJob::Outcome::Done)
        showResult(kindOf(outcome.result),
                   outcome.result == RepairJob::Outcome::Partial ? QStringLiteral("Eject incomplete")
                                                                 : QStringLiteral("Eject failed"),
                   outcome.message);
      break;
  }
}

void RepairDiskViewController::showFormatEndWindow() {
  // Any earlier end dialog is closed first, so a second format's end replaces it.
  if (formatEndVC_) formatEndVC_->closeWindow();
  auto* vc = new FormatEndViewController;
  vc->setOutcome(lastFormatOutcome_);
  formatEndVC_ = vc;
  presentDialog(vc, mainWindow());
}

void RepairDiskViewController::showResult(RepairResultViewController::Kind kind, const QString& title,
                                          const QString& text) {
  // An open result dialog is closed before the new one is shown.
  if (resultVC_) resultVC_->closeWindow();
  auto* vc = new RepairResultViewController;
  vc->setResult(kind, title, text);
  resultVC_ = vc;
  presentDialog(vc, mainWindow());
}
