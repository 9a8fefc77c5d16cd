#include "DialogViewController.h"

#include "DialogKeys.h"

#include <QKeyEvent>

DialogViewController::DialogViewController(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TranslucentBackground);
}

QAbstractButton* DialogViewController::escapeButton() const { return DialogKeys::escapeButton(this); }
QAbstractButton* DialogViewController::enterButton() const { return DialogKeys::enterButton(this); }

void DialogViewController::keyPressEvent(QKeyEvent* e) {
  if (!DialogKeys::handle(this, e, escapeButton(), enterButton())) QWidget::keyPressEvent(e);
}

void DialogViewController::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  DialogKeys::orderTabsByLayout(this);
  // The dialog itself takes the keyboard, so that no button is focused (and pressed by Enter) just
  // because it comes first; Tab then goes to the first control.
  if (!isAncestorOf(focusWidget())) setFocus(Qt::OtherFocusReason);
}

void DialogViewController::closeDialog() {
  if (closed_) return;
  closed_ = true;
  if (superDelegate_) superDelegate_->close();
}

namespace {
DialogRunner& runnerSlot() {
  static DialogRunner runner = DialogRunners::modal;
  return runner;
}
}  // namespace

namespace DialogRunners {
void modal(StatusAttachedWindow& host) { host.runModal(); }
void nonBlocking(StatusAttachedWindow& host) { host.open(); }
DialogRunner current() { return runnerSlot(); }
}  // namespace DialogRunners

ScopedDialogRunner::ScopedDialogRunner(DialogRunner runner) : previous_(runnerSlot()) {
  runnerSlot() = std::move(runner);
}

ScopedDialogRunner::~ScopedDialogRunner() { runnerSlot() = std::move(previous_); }

QPointF dialogAttachPoint(const QWidget* mainWindow) {
  if (!mainWindow) return {};
  const QRect f = mainWindow->frameGeometry();
  return QPointF(f.x() + f.width() * 0.5 - 3, f.y() + f.height());
}

QPointer<StatusAttachedWindow> presentDialog(DialogViewController* dialog, QWidget* mainWindow) {
  StatusAttachedWindow* host = StatusAttachedWindow::create(dialog, dialogAttachPoint(mainWindow), nullptr, 1, 5);
  if (!host) return nullptr;
  host->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setSuperDelegate(host);
  if (mainWindow && mainWindow->isVisible()) {
    host->attachTo(mainWindow);
  } else {
    host->center();
  }
  QPointer<StatusAttachedWindow> guard(host);
  const DialogRunner run = DialogRunners::current();
  run(*host);
  return guard;
}
