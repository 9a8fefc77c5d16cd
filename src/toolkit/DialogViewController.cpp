#include "DialogViewController.h"

#include "DialogKeys.h"
#include "FocusChain.h"

#include <QKeyEvent>
#include <QTimer>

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
  DialogKeys::noteShown(this);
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

namespace {
// What had the keyboard in a main window when its first dialog opened. When the last dialog over
// it has gone, the keyboard goes back there; a control that cannot take it yet (put away while a
// job runs) stays the one to go back to after the next dialog.
class KeyboardHome : public QObject {
 public:
  using QObject::QObject;
  QPointer<QWidget> home;
  int open = 0;
  bool owed = false;

  void opened(StatusAttachedWindow* host) {
    if (open++ == 0 && (!owed || !home)) home = FocusChain::keyboardPlace(parentWidget());
    host->setProperty(kCounted, true);
    host->installEventFilter(this);
    connect(host, &QObject::destroyed, this, [this] { closed(); });
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    // Hidden is gone for the keyboard: the host is deleted only later.
    if (event->type() == QEvent::Hide && watched->property(kCounted).toBool()) {
      watched->setProperty(kCounted, false);
      disconnect(watched, &QObject::destroyed, this, nullptr);
      closed();
    }
    return false;
  }

 private:
  static constexpr char kCounted[] = "keyboardHomeCounted";

  QWidget* parentWidget() const { return static_cast<QWidget*>(parent()); }

  void closed() {
    if (--open > 0) return;
    // After the closing action has run its course (a screen that reloads, a job that ends).
    QTimer::singleShot(0, this, [this] {
      if (open > 0 || !home) return;
      owed = !FocusChain::isStop(home);
      FocusChain::giveBack(home);
    });
  }
};

KeyboardHome* keyboardHomeOf(QWidget* mainWindow) {
  constexpr char kName[] = "dialogKeyboardHome";
  if (QObject* h = mainWindow->findChild<QObject*>(QLatin1String(kName), Qt::FindDirectChildrenOnly))
    return static_cast<KeyboardHome*>(h);
  auto* h = new KeyboardHome(mainWindow);
  h->setObjectName(QLatin1String(kName));
  return h;
}

void watchKeyboardHome(QWidget* mainWindow, StatusAttachedWindow* host) {
  if (mainWindow) keyboardHomeOf(mainWindow)->opened(host);
}
}  // namespace

QPointer<StatusAttachedWindow> presentDialog(DialogViewController* dialog, QWidget* mainWindow) {
  StatusAttachedWindow* host = StatusAttachedWindow::create(dialog, dialogAttachPoint(mainWindow), nullptr, 1, 5);
  if (!host) return nullptr;
  host->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setSuperDelegate(host);
  watchKeyboardHome(mainWindow ? mainWindow->window() : nullptr, host);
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
