/*
 * Shows a refusal notice in rich text with a link to a guide. The message is kept as plain text in
 * nodeText_ and rendered through styled, which escapes it and wraps the tool names and the link
 * phrase; setReason replaces the text and renders it again. A transparent button laid over the
 * whole label opens the guide through openUrl_, which defaults to Workspace::openUrl and can be
 * replaced.
 */
#include "SystemEraserViewController.h"

#include "CommUti.h"
#include "JXHandButton.h"
#include "NTFSViewController.h"
#include "PanelLook.h"
#include "TextImageButton.h"
#include "Workspace.h"

#include <QLabel>

namespace {
const char kGuidePath[] = "/data-erasure/system-hard-drive-erasure.html";

struct Part {
  QString text;
  QString style;
};

// Escaped text with the first occurrence of each part wrapped in its style; parts the text does
// not contain stay unstyled.
QString styled(const QString& text, const QList<Part>& parts) {
  QString out;
  qsizetype at = 0;
  // Holds pointers into parts, valid only during this call; sorting by position lets the text be
  // walked once from left to right.
  QList<std::pair<qsizetype, const Part*>> found;
  for (const Part& p : parts)
    if (const qsizetype i = text.indexOf(p.text); i >= 0) found.append({i, &p});
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [i, p] : found) {
    // A part starting inside one already wrapped is skipped, so spans never overlap or nest.
    if (i < at) continue;
    // Text between and after the parts is escaped as well, so a reason containing "<" shows as
    // text.
    out += text.mid(at, i - at).toHtmlEscaped();
    out += QStringLiteral("<span style=\"%1\">%2</span>").arg(p->style, p->text.toHtmlEscaped());
    at = i + p->text.size();
  }
  out += text.mid(at).toHtmlEscaped();
  return out;
}
}  // namespace

SystemEraserViewController::SystemEraserViewController(QWidget* parent)
    : DialogViewController(parent), openUrl_([](const QUrl& url) { return Workspace::openUrl(url); }) {
  resize(460, 240);
  PanelLook::label(this, QStringLiteral("The system hard drive cannot be erased"), PanelLook::dialogTitleFont(),
                   PanelLook::white(), QRect(30, 26, 400, 24));
  nodeText_ = QStringLiteral(
      "The running system starts from this hard drive, so it cannot be reformatted. Use Erase Files to erase "
      "your files and Erase Free Space to erase deleted data on it. check full guide >>");
  nodeLabel_ = PanelLook::wrappingLabel(this, nodeText_, PanelLook::dialogTextFont(), PanelLook::dialogTextColor(),
                                        QRect(30, 62, 400, 110));
  setNodeLabelStyle();
  auto* link = new JXHandButton(this);
  // Given the label's whole rectangle, so a click anywhere on the text, not only on the link
  // phrase, opens the guide.
  link->setGeometry(nodeLabel_->geometry());
  link->setFlat(true);
  link->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
  connect(link, &QAbstractButton::clicked, this, [this] { linkButtonAction(); });
  okButton_ = PanelLook::secondaryButton(this, QStringLiteral("OK"), QRect(320, 186, 110, 32));
  connect(okButton_, &QAbstractButton::clicked, this, [this] { okButtonAction(); });
}

void SystemEraserViewController::setReason(const QString& reason) {
  // An empty reason keeps the text already shown.
  if (reason.isEmpty()) return;
  nodeText_ = QStringLiteral(
                  "This hard drive cannot be reformatted: %1. Use Erase Files to erase your files and Erase Free "
                  "Space to erase deleted data on it. check full guide >>")
                  .arg(reason);
  setNodeLabelStyle();
}

void SystemEraserViewController::linkButtonAction() {
  // The opener's bool result is not used; the address comes from NTFSViewController::siteUrl with
  // the guide path.
  openUrl_(NTFSViewController::siteUrl(QString::fromLatin1(kGuidePath)));
}

void SystemEraserViewController::setNodeLabelStyle() {
  // The font name comes from CommUti at render time; each call sets the whole label text again
  // from nodeText_.
  const QString bold = QStringLiteral("color:#ffffff;font-family:'%1';font-weight:bold;font-size:14px;")
                           .arg(CommUti::getBoldFontName());
  const QString link = QStringLiteral("color:rgb(59,152,254);text-decoration:underline;");
  nodeLabel_->setTextFormat(Qt::RichText);
  nodeLabel_->setText(QStringLiteral("<p style=\"line-height:150%;margin:0\">%1</p>")
                          .arg(styled(nodeText_, {{QStringLiteral("Erase Files"), bold},
                                                  {QStringLiteral("Erase Free Space"), bold},
                                                  {QStringLiteral("check full guide >>"), link}})));
}
