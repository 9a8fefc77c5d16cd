/*
 * Lays out the warning dialog at fixed coordinates, sizes it to its wrapped text, and shows it in
 * a Qt application of its own whose modal run returns once the dialog closes.
 */
#include "RightsRefusedViewController.h"

#include "AppStyle.h"
#include "Images.h"
#include "PanelLook.h"
#include "TextImageButton.h"

#include <QApplication>
#include <QFile>
#include <QLabel>

namespace {
constexpr int kWidth = 440;
constexpr int kTextWidth = 320;
}  // namespace

RightsRefusedViewController::RightsRefusedViewController(const QString& title, const QString& text, QWidget* parent)
    : DialogViewController(parent) {
  auto* image = new QLabel(this);
  image->setPixmap(Images::pixmap(QStringLiteral("ic_result_warn"), QSize(40, 40)));
  image->setGeometry(30, 30, 40, 40);
  title_ = PanelLook::label(this, title, PanelLook::dialogTitleFont(), PanelLook::white(), QRect(88, 28, kTextWidth, 22));
  // Made 10 high at first; its real height is set below, once the wrapping height for the text
  // width is known.
  text_ = PanelLook::wrappingLabel(this, text, PanelLook::dialogTextFont(), PanelLook::dialogTextColor(),
                                   QRect(88, 56, kTextWidth, 10));
  text_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  text_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  const int textHeight = text_->heightForWidth(kTextWidth);
  text_->resize(kTextWidth, textHeight);
  // The button sits 24 below the text: text 40 high puts it at 56+40+24=120, and the dialog is
  // 120+32+24=176 high.
  const int buttonTop = 56 + textHeight + 24;
  okButton_ = PanelLook::primaryButton(this, QStringLiteral("OK"), QRect(kWidth - 140, buttonTop, 110, 32));
  connect(okButton_, &QAbstractButton::clicked, this, [this] { closeDialog(); });
  resize(kWidth, buttonTop + 32 + 24);
}

QString RightsRefusedViewController::title() const { return title_->text(); }
QString RightsRefusedViewController::text() const { return text_->text(); }

void showRightsRefused(const QString& title, const QString& text) {
  int argc = 1;
  char name[] = "zq-orvelle";
  char* argv[] = {name, nullptr};
  // argc and argv are declared first so they stay valid for the application's whole life, as
  // QApplication requires.
  QApplication app(argc, argv);
  QGuiApplication::setDesktopFileName(QStringLiteral("zq-orvelle"));
  QGuiApplication::setApplicationDisplayName(QStringLiteral("ZQ Orvelle"));
  AppStyle::install(app);
  auto* dialog = new RightsRefusedViewController(title, text);
  QPointer<StatusAttachedWindow> host = StatusAttachedWindow::create(dialog, QPointF(), nullptr, 1, 5);
  // When no host window could be made, nothing is shown and the function returns at once.
  if (!host) return;
  host->setWindowTitle(title);
  host->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setSuperDelegate(host);
  host->center();
  // Blocks until the window is closed; WA_DeleteOnClose then frees the host.
  host->runModal();
}
