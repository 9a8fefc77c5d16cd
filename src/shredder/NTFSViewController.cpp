/*
 * Builds the NTFS notice: two wrapping labels whose link phrases are coloured through styledText,
 * each covered by an invisible button, plus an OK button. The buttons open pages whose path is
 * fixed here and whose scheme, host and port come from the links table (siteUrl), through a
 * replaceable opener.
 */
#include "NTFSViewController.h"

#include "CommUti.h"
#include "JXHandButton.h"
#include "JXLinkUrl.h"
#include "PanelLook.h"
#include "TextImageButton.h"
#include "Workspace.h"

#include <QLabel>

namespace {
const char kHelpPath[] = "/data-erasure/erase-ntfs-drive-on-mac.html";
const char kWindowsPath[] = "/data-eraser/orvelle-for-windows.html";
// Used when the links table gives no usable site.
const char kFallbackSite[] = "https://zq-orvelle.example.org";

// A flat, invisible button over a label, so that the whole label is the link.
JXHandButton* linkOver(QLabel* label) {
  // Takes the label's geometry as it is now, so it must be called after the label is placed;
  // raise() puts it above the label to catch the clicks.
  auto* b = new JXHandButton(label->parentWidget());
  b->setGeometry(label->geometry());
  b->setFlat(true);
  b->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
  b->raise();
  return b;
}
}  // namespace

NTFSViewController::NTFSViewController(QWidget* parent)
    : DialogViewController(parent), openUrl_([](const QUrl& url) { return Workspace::openUrl(url); }) {
  resize(460, 250);
  PanelLook::label(this, QStringLiteral("NTFS is not supported"), PanelLook::dialogTitleFont(), PanelLook::white(),
                   QRect(30, 26, 400, 24));
  twoNodeText_ = QStringLiteral(
      "Items on NTFS volumes cannot be erased here: this system cannot make sure that every block of such a "
      "volume is overwritten. To learn how to erase them, check full guide >>");
  nodeTText_ = QStringLiteral("To erase an NTFS drive, use ZQ Orvelle for Windows.");
  twoNodeLabel_ = PanelLook::wrappingLabel(this, twoNodeText_, PanelLook::dialogTextFont(), PanelLook::dialogTextColor(),
                                           QRect(30, 62, 400, 76));
  nodeTLabel_ = PanelLook::wrappingLabel(this, nodeTText_, PanelLook::dialogTextFont(), PanelLook::dialogTextColor(),
                                         QRect(30, 146, 400, 22));
  // Replaces the plain texts set just above with rich text; both labels must already exist.
  setLinkLabelStyle();
  setTwoLinkLabelStyle();
  linkeToHelp_1_ = linkOver(twoNodeLabel_);
  linkToWinBut_ = linkOver(nodeTLabel_);
  connect(linkeToHelp_1_, &QAbstractButton::clicked, this, [this] { linkToHelpButtonAction(); });
  connect(linkToWinBut_, &QAbstractButton::clicked, this, [this] { linkToWinButtonAction(); });
  okButton_ = PanelLook::secondaryButton(this, QStringLiteral("OK"), QRect(320, 196, 110, 32));
  connect(okButton_, &QAbstractButton::clicked, this, [this] { okButtonAction(); });
}

QUrl NTFSViewController::siteUrl(const QString& path) {
  // The links table holds the maker's site as "AboutURL"; only its scheme and host are used.
  QUrl site(JXLinkUrl::GetUrl(QStringLiteral("AboutURL")));
  // An invalid value, or one without a host, falls back to the built-in site.
  if (!site.isValid() || site.host().isEmpty()) site = QUrl(QString::fromLatin1(kFallbackSite));
  QUrl url;
  url.setScheme(site.scheme());
  url.setHost(site.host());
  // A port of −1 (none given) leaves the URL without a port; any path, query or fragment in the
  // table's value is dropped.
  url.setPort(site.port());
  url.setPath(path);
  return url;
}

void NTFSViewController::linkToHelpButtonAction() { openUrl_(siteUrl(QString::fromLatin1(kHelpPath))); }
void NTFSViewController::linkToWinButtonAction() { openUrl_(siteUrl(QString::fromLatin1(kWindowsPath))); }

QString NTFSViewController::styledText(const QString& text, double lineSpacing, const QString& part,
                                       const QColor& color, bool underline) {
  // An empty part counts as absent, because indexOf would find it at 0.
  const qsizetype at = part.isEmpty() ? -1 : text.indexOf(part);
  QString body;
  if (at < 0) {
    body = text.toHtmlEscaped();
  } else {
    const QString style = QStringLiteral("color:%1;%2").arg(color.name(), underline ? "text-decoration:underline;" : "");
    // Each piece is escaped on its own, so a part such as "check full guide >>" still matches the
    // raw text, and its ">>" is escaped inside the span.
    body = text.left(at).toHtmlEscaped() + QStringLiteral("<span style=\"%1\">").arg(style) +
           part.toHtmlEscaped() + QStringLiteral("</span>") + text.mid(at + part.size()).toHtmlEscaped();
  }
  // A lineSpacing of 1.21 becomes "line-height:121%"; the zero margin drops the paragraph's
  // default spacing.
  return QStringLiteral("<p style=\"line-height:%1%;margin:0\">%2</p>").arg(qRound(lineSpacing * 100)).arg(body);
}

void NTFSViewController::setLinkLabelStyle() {
  twoNodeLabel_->setTextFormat(Qt::RichText);
  // Only "check full guide >>" is coloured; it is not underlined.
  twoNodeLabel_->setText(styledText(twoNodeText_, 1.21, QStringLiteral("check full guide >>"),
                                    QColor(59, 152, 254), false));
}

void NTFSViewController::setTwoLinkLabelStyle() {
  nodeTLabel_->setTextFormat(Qt::RichText);
  nodeTLabel_->setText(styledText(nodeTText_, 1.21, QStringLiteral("ZQ Orvelle for Windows"), QColor(59, 152, 254),
                                  true));
}
