#pragma once
#include "RepairJob.h"
#include "RepairResultViewController.h"

// The end of a format: "Format complete" when the volume came back as asked, "Format incomplete"
// when it did but diskutil reported a further problem, "Format failed" otherwise, each with the
// text of what happened.
class FormatEndViewController : public RepairResultViewController {
  Q_OBJECT
 public:
  explicit FormatEndViewController(QWidget* parent = nullptr);
  void setOutcome(const RepairJob::Outcome& outcome);
};
