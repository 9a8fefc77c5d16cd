#pragma once
#include "StatusAttachedWindow.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class QAbstractButton;

// How every dialog of the program is shown.
//
// A dialog is a DialogViewController subclass: its widgets on a transparent background (the host
// paints the dark rounded shape) and a delegate interface of its own for its result, for example
//
//   class MakeSureThingVCDelegate { public: virtual ~MakeSureThingVCDelegate() = default;
//                                   virtual void makeSureThing(bool go) {} };
//
// A screen shows it in three lines:
//
//   auto* vc = new MakeSureThingVC;                 // no parent: the host will own it
//   vc->setDelegate(this);
//   presentDialog(vc, window());                    // runs it; returns when it has closed
//
// presentDialog places the dialog's view in a StatusAttachedWindow attached under the middle of
// the main window's bottom edge (side 1, distance 5), makes that host the dialog's superDelegate,
// attaches it to the main window (its transient child, centred on it; on the screen when there is
// no shown main window) and hands it to the current DialogRunner. Each of the dialog's closing
// actions first tells its delegate and then calls closeDialog(), which closes the host through
// superDelegate and so ends that host's own modal loop only; nested dialogs (a late notice over a
// progress dialog) each end their own run. The host deletes itself and the dialog after closing,
// so keep a QPointer to a dialog that lives on while work runs (a progress dialog).
//
// The keyboard works the same in every dialog without code of its own (DialogKeys): Escape takes
// the cancel path, Enter the default action, Tab walks the buttons in reading order. A dialog whose
// buttons do not follow the standard titles names its own through escapeButton()/enterButton().
//
// Tests install a non-blocking runner with ScopedDialogRunner(DialogRunners::nonBlocking):
// presentDialog then shows the host and returns at once, and the test clicks the dialog's buttons
// and checks what its delegate received.
class DialogViewController : public QWidget {
  Q_OBJECT
 public:
  explicit DialogViewController(QWidget* parent = nullptr);

  StatusAttachedWindow* superDelegate() const { return superDelegate_; }
  void setSuperDelegate(StatusAttachedWindow* host) { superDelegate_ = host; }
  // Closes the host; the first call counts, later calls do nothing.
  void closeDialog();
  bool isDialogClosed() const { return closed_; }

  // The buttons Escape and Enter press now (null: the key does nothing).
  virtual QAbstractButton* escapeButton() const;
  virtual QAbstractButton* enterButton() const;

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void showEvent(QShowEvent* e) override;

 private:
  QPointer<StatusAttachedWindow> superDelegate_;
  bool closed_ = false;
};

// Runs a dialog host: the default blocks in the host's modal loop until the dialog closes.
using DialogRunner = std::function<void(StatusAttachedWindow&)>;

namespace DialogRunners {
void modal(StatusAttachedWindow& host);
void nonBlocking(StatusAttachedWindow& host);
// The runner presentDialog uses now.
DialogRunner current();
}  // namespace DialogRunners

// Replaces the runner for the lifetime of the object (tests).
class ScopedDialogRunner {
 public:
  explicit ScopedDialogRunner(DialogRunner runner);
  ~ScopedDialogRunner();
  ScopedDialogRunner(const ScopedDialogRunner&) = delete;
  ScopedDialogRunner& operator=(const ScopedDialogRunner&) = delete;

 private:
  DialogRunner previous_;
};

// The attach point of every dialog: the middle of the window's bottom edge, 3 points to the left,
// in screen coordinates.
QPointF dialogAttachPoint(const QWidget* mainWindow);

// Shows a dialog the standard way (see above). Returns its host, which is null once the host has
// gone; with the modal runner it has closed by the time this returns.
QPointer<StatusAttachedWindow> presentDialog(DialogViewController* dialog, QWidget* mainWindow);
