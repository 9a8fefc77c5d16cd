/*
 * Maps a repair job's outcome to the result panel: each of the three outcome values picks a kind
 * and a heading, and the outcome's own message is shown unchanged beneath it.
 */
#include "FormatEndViewController.h"

FormatEndViewController::FormatEndViewController(QWidget* parent) : RepairResultViewController(parent) {}

void FormatEndViewController::setOutcome(const RepairJob::Outcome& outcome) {
  switch (outcome.result) {
    case RepairJob::Outcome::Done: setResult(Kind::Success, QStringLiteral("Format complete"), outcome.message); break;
    case RepairJob::Outcome::Partial:
      setResult(Kind::Warning, QStringLiteral("Format incomplete"), outcome.message);
      break;
    case RepairJob::Outcome::Failed: setResult(Kind::Failure, QStringLiteral("Format failed"), outcome.message); break;
  }
}
