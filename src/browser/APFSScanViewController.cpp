/*
 * Shows a 440 × 200 notice with a warning header and two buttons: "OK" closes it, and "Learn More"
 * looks up the "OnlineHelp" link and opens it. The opener defaults to Workspace::openUrl and can
 * be replaced through setOpenUrl.
 */
#include "APFSScanViewController.h"

#include "JXLinkUrl.h"
#include "PanelLook.h"
#include "TextImageButton.h"
#include "Workspace.h"

APFSScanViewController::APFSScanViewController(QWidget* parent) : DialogViewController(parent) {
  resize(440, 200);
  openUrl_ = [](const QUrl& u) { return Workspace::openUrl(u); };
  PanelLook::dialogHeader(this, QStringLiteral("ic_result_warn"), QStringLiteral("Safari was not cleaned"),
                          QStringLiteral("Its data folder cannot be changed by this program, so Safari was left as "
                                         "it is."),
                          320, 48);
  linkButton_ = PanelLook::secondaryButton(this, QStringLiteral("Learn More"), QRect(176, 140, 110, 32));
  okButton_ = PanelLook::secondaryButton(this, QStringLiteral("OK"), QRect(300, 140, 110, 32));
  connect(okButton_, &QAbstractButton::clicked, this, [this] { okButtonAction(); });
  connect(linkButton_, &QAbstractButton::clicked, this, [this] { linkButtonAction(); });
}

void APFSScanViewController::linkButtonAction() {
  const QString link = JXLinkUrl::GetUrl(QStringLiteral("OnlineHelp"));
  // An empty link and an empty opener are both skipped, so the button then does nothing.
  if (!link.isEmpty() && openUrl_) openUrl_(QUrl(link));
}
