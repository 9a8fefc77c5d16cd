/*
 * Lays out the About dialog at fixed coordinates in a 400 by 300 area: a title bar, the logo, the
 * name, the version on a translucent plate, a line of text and two buttons. The version label is a
 * child of the plate, so its rectangle is relative to the plate. Visit Website looks up a link by
 * key and hands it to the opener in openUrl_, which setUrlOpener can replace. OK closes the
 * dialog.
 */
#include "AboutViewController.h"

#include "AboutVersionBgView.h"
#include "CommUti.h"
#include "DialogTitleBar.h"
#include "Images.h"
#include "JXLinkUrl.h"
#include "PanelLook.h"
#include "TextImageButton.h"
#include "Workspace.h"

#include <QLabel>

// The version comes from the ORVELLE_VERSION macro at build time, which must expand to a string
// literal.
QString AboutViewController::applicationVersion() { return QStringLiteral(ORVELLE_VERSION); }

AboutViewController::AboutViewController(QWidget* parent)
    : DialogViewController(parent), openUrl_([](const QUrl& url) { return Workspace::openUrl(url); }) {
  resize(400, 300);
  titleBarView_ = makeDialogTitleBar(this, QStringLiteral("About ZQ Orvelle"), &titleLabel_);

  auto* logo = new QLabel(this);
  logo->setPixmap(Images::pixmap(QStringLiteral("app_logo"), QSize(72, 72)));
  // Centred horizontally: (400 - 72) / 2 = 164.
  logo->setGeometry(164, 46, 72, 72);
  PanelLook::label(this, QStringLiteral("ZQ Orvelle"), CommUti::regularFont(20), PanelLook::white(),
                   QRect(0, 126, 400, 28), Qt::AlignCenter);
  auto* plate = new AboutVersionBgView(this);
  // Centred the same way: (400 - 120) / 2 = 140.
  plate->setGeometry(140, 160, 120, 22);
  versionLabel_ = PanelLook::label(plate, QStringLiteral("Version %1").arg(applicationVersion()),
                                   CommUti::lightFont(12), PanelLook::white(), QRect(0, 0, 120, 22), Qt::AlignCenter);
  PanelLook::wrappingLabel(this, QStringLiteral("Erases data beyond recovery and cleans up your computer."),
                           PanelLook::dialogTextFont(), PanelLook::dialogTextColor(), QRect(40, 194, 320, 36))
      ->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

  aboutButton_ = PanelLook::secondaryButton(this, QStringLiteral("Visit Website"), QRect(85, 246, 110, 32));
  closeButton_ = PanelLook::primaryButton(this, QStringLiteral("OK"), QRect(205, 246, 110, 32));
  connect(aboutButton_, &QAbstractButton::clicked, this, [this] { aboutButtonAction(); });
  connect(closeButton_, &QAbstractButton::clicked, this, [this] { closeWindow(); });
  awakeFromNib();
}

void AboutViewController::aboutButtonAction() {
  const QString link = JXLinkUrl::GetUrl(QStringLiteral("AboutURL"));
  // An empty link opens nothing, and the opener's result is ignored.
  if (!link.isEmpty()) openUrl_(QUrl(link));
}
