/*
 * Builds the update dialog's five pages over one 440 × 330 window and shows one at a time, each
 * placed below the 30-point title bar. The constructor ends in awakeFromNib, which shows the
 * checking page and calls getVersionChange. That asks UpdateFetch first whether the network
 * answers and, only if it does, for the remote list. The list goes to whatIsNewVersionDiff, which
 * picks the failed, up-to-date or new-release page. On the new-release page the numbered notes
 * become labels inside a scroll area, sized from measured heights, and "Install Now" closes the
 * dialog and opens the "UpdateURL" link through the replaceable opener.
 */
#include "UpdateViewController.h"

#include "AboutViewController.h"
#include "CommUti.h"
#include "DialogTitleBar.h"
#include "Images.h"
#include "JXLinkUrl.h"
#include "PanelLook.h"
#include "SettingsPlist.h"
#include "TextImageButton.h"
#include "UpdateFetch.h"
#include "UpdateScBgView.h"
#include "Workspace.h"

#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextDocument>
#include <algorithm>
#include <cmath>

namespace {
constexpr int kWidth = 440;
constexpr int kHeight = 330;
// Every page starts at y = 30 and is 300 tall (330 − 30).
constexpr int kTitleBar = 30;

// The font the note heights are measured in: the system font at 10 points.
QFont measureFont() {
  // Starting from the application font keeps its family and other settings; only the size is set
  // here.
  QFont f = QApplication::font();
  f.setPointSizeF(10);
  return f;
}
}  // namespace

// The opener defaults to Workspace::openUrl; setUrlOpener can replace it after construction,
// before "Install Now" is pressed.
UpdateViewController::UpdateViewController(QWidget* parent)
    : DialogViewController(parent), openUrl_([](const QUrl& url) { return Workspace::openUrl(url); }) {
  resize(kWidth, kHeight);
  // The title bar's own label is handed back through the out-parameter into titleLabel_, which is
  // separate from the release title label titleLable_.
  titleBarView_ = makeDialogTitleBar(this, QStringLiteral("Software Update"), &titleLabel_);

  // Each message page writes its close button into the given member and starts hidden; showPage
  // alone makes a page visible.
  checkProgressView_ = smallPage(QStringLiteral("step_loading"), QStringLiteral("Checking for updates\u2026"),
                                 QStringLiteral("Looking for a newer release of ZQ Orvelle."), QStringLiteral("Close"),
                                 &proClose_);
  noNetworkView_ = smallPage(QStringLiteral("ic_result_warn"), QStringLiteral("No network connection"),
                             QStringLiteral("ZQ Orvelle cannot reach the Internet. Check your connection and try again."),
                             QStringLiteral("Close"), &noNetClose_);
  checkFailedView_ = smallPage(QStringLiteral("ic_result_warn"), QStringLiteral("Could not check for updates"),
                               QStringLiteral("The list of ZQ Orvelle releases could not be read. Try again later."),
                               QStringLiteral("Close"), &checkFailedClose_);
  noUpdateView_ = smallPage(QStringLiteral("ic_result_ok"), QStringLiteral("ZQ Orvelle is up to date"),
                            QStringLiteral("Version %1 is the newest version available.")
                                .arg(AboutViewController::applicationVersion()),
                            QStringLiteral("Finish"), &noUpdateClose_);

  // The new-release page is built by hand, since it holds a title, a version line, the notes area
  // and two buttons instead of an icon and a message.
  haveUpdateView_ = new QWidget(this);
  haveUpdateView_->setGeometry(0, kTitleBar, kWidth, kHeight - kTitleBar);
  titleLable_ = PanelLook::label(haveUpdateView_, QString(), PanelLook::dialogTitleFont(), PanelLook::white(),
                                 QRect(30, 14, 380, 24));
  versionLabel_ = PanelLook::label(haveUpdateView_, QString(), PanelLook::dialogTextFont(), PanelLook::dialogTextColor(),
                                   QRect(30, 46, 380, 18));
  auto* notesBg = new UpdateScBgView(haveUpdateView_);
  // The dark panel sits 4 points left of, 3 above and 3 below the scroll area (26 vs 30, 70 vs 73,
  // 176 vs 170 tall), and both share the right edge at 414.
  notesBg->setGeometry(26, 70, 388, kNotesMinHeight + 6);
  changeValueScrollView_ = new QScrollArea(haveUpdateView_);
  changeValueScrollView_->setGeometry(30, 73, 384, kNotesMinHeight);
  changeValueScrollView_->setFrameShape(QFrame::NoFrame);
  changeValueScrollView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Without resizing, the notes widget keeps the height whatIsNewVersionDiff gives it, so that
  // height alone decides whether the area scrolls.
  changeValueScrollView_->setWidgetResizable(false);
  // The viewport stays unfilled, and the style sheet makes the area, the viewport and the "notes"
  // widget transparent, so the dark panel behind shows through.
  changeValueScrollView_->viewport()->setAutoFillBackground(false);
  changeValueScrollView_->setStyleSheet(QStringLiteral(
      "QScrollArea, QWidget#qt_scrollarea_viewport, QWidget#notes { background: transparent; }"
      "QScrollBar:vertical { width: 8px; background: transparent; margin: 0; }"
      "QScrollBar::handle:vertical { background: rgba(255, 255, 255, 64); border-radius: 4px; min-height: 20px; }"
      "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
      "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }"));
  // Created without a parent; setWidget below puts it inside the scroll area. Its "notes" object
  // name is what the style sheet's #notes selector matches.
  showVersionScrollView_ = new QWidget;
  showVersionScrollView_->setObjectName(QStringLiteral("notes"));
  // 374 is 10 narrower than the 384-wide area, which leaves room for the 8-pixel scroll bar
  // without a horizontal one.
  showVersionScrollView_->setGeometry(0, 0, kNotesWidth, kNotesMinHeight);
  changeValueScrollView_->setWidget(showVersionScrollView_);
  haveClose_ = PanelLook::secondaryButton(haveUpdateView_, QStringLiteral("Skip This Version"), QRect(160, 256, 130, 32));
  updateButton_ = PanelLook::primaryButton(haveUpdateView_, QStringLiteral("Install Now"), QRect(300, 256, 110, 32));

  // Every Close or Finish button, and "Skip This Version", does only closeWindow, so skipping has
  // no effect beyond closing.
  for (TextImageButton* b : {proClose_, noNetClose_, checkFailedClose_, noUpdateClose_, haveClose_})
    connect(b, &QAbstractButton::clicked, this, [this] { closeWindow(); });
  connect(updateButton_, &QAbstractButton::clicked, this, [this] { updateClickHereAction(); });
  // Runs last because showPage touches all five pages and the scroll area, which must exist by
  // then.
  awakeFromNib();
}

QWidget* UpdateViewController::smallPage(const QString& icon, const QString& title, const QString& text,
                                         const QString& button, TextImageButton** closeButton) {
  auto* page = new QWidget(this);
  page->setGeometry(0, kTitleBar, kWidth, kHeight - kTitleBar);
  auto* image = new QLabel(page);
  image->setPixmap(Images::pixmap(icon, QSize(56, 56)));
  // (440 − 56) / 2 = 192 centres the 56-point icon horizontally.
  image->setGeometry((kWidth - 56) / 2, 40, 56, 56);
  PanelLook::label(page, title, PanelLook::dialogTitleFont(), PanelLook::white(), QRect(30, 116, 380, 24), Qt::AlignCenter);
  PanelLook::wrappingLabel(page, text, PanelLook::dialogTextFont(), PanelLook::dialogTextColor(), QRect(60, 148, 320, 40))
      ->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  *closeButton = PanelLook::secondaryButton(page, button, QRect(300, 256, 110, 32));
  page->hide();
  return page;
}

// Only the new-release page overrides Escape; on the others the base class chooses.
QAbstractButton* UpdateViewController::escapeButton() const {
  if (page() == Page::HaveUpdate) return haveClose_;
  return DialogViewController::escapeButton();
}

void UpdateViewController::awakeFromNib() {
  showPage(Page::Checking);
  // Starts the notes at the top before the check begins.
  changeValueScrollView_->verticalScrollBar()->setValue(0);
  getVersionChange();
}

void UpdateViewController::showPage(Page page) {
  checkProgressView_->setVisible(page == Page::Checking);
  noNetworkView_->setVisible(page == Page::NoNetwork);
  checkFailedView_->setVisible(page == Page::CheckFailed);
  noUpdateView_->setVisible(page == Page::NoUpdate);
  haveUpdateView_->setVisible(page == Page::HaveUpdate);
}

// Derived from which page is visible rather than from stored state. isVisibleTo(this) answers even
// while the dialog itself is hidden, and Checking is the fallback when none of the other four is
// visible.
UpdateViewController::Page UpdateViewController::page() const {
  if (noNetworkView_->isVisibleTo(this)) return Page::NoNetwork;
  if (checkFailedView_->isVisibleTo(this)) return Page::CheckFailed;
  if (noUpdateView_->isVisibleTo(this)) return Page::NoUpdate;
  if (haveUpdateView_->isVisibleTo(this)) return Page::HaveUpdate;
  return Page::Checking;
}

void UpdateViewController::getVersionChange() {
  // Made once as a Qt child of the dialog, so it is deleted with it; later calls reuse it.
  if (!fetch_) fetch_ = new UpdateFetch(this);
  // The checking page stays until the probe answers. An unreachable network shows NoNetwork, and
  // the list is then never requested.
  fetch_->probe([this](bool reachable) {
    if (!reachable) {
      showPage(Page::NoNetwork);
      return;
    }
    fetch_->fetchList([this](const std::optional<QVariantMap>& remote) { whatIsNewVersionDiff(remote); });
  });
}

double UpdateViewController::heightForStringDrawing(const QString& text, const QFont& font, double width) {
  // With a zero margin the result is only the height of the laid-out lines, with nothing added
  // around them.
  QTextDocument doc;
  doc.setDocumentMargin(0);
  doc.setDefaultFont(font);
  doc.setPlainText(text);
  doc.setTextWidth(width);
  return doc.size().height();
}

void UpdateViewController::whatIsNewVersionDiff(const std::optional<QVariantMap>& remote) {
  // A list that cannot be read says nothing about the installed version: it is not "up to date".
  if (!UpdateFetch::readable(remote)) {
    showPage(Page::CheckFailed);
    return;
  }
  // A missing or non-numeric setting reads as 0. Equal versions count as up to date: local 121,
  // remote 121 shows NoUpdate, while remote 122 shows the new release.
  const qint64 local = SettingsPlist::value(QStringLiteral("VersionCheck")).toLongLong();
  if (local >= UpdateFetch::remoteVersion(remote)) {
    showPage(Page::NoUpdate);
    return;
  }
  showPage(Page::HaveUpdate);
  versionLabel_->setText(QStringLiteral("What's new:"));
  const QString title =
      QStringLiteral("ZQ Orvelle %1 has been released.").arg(remote->value(QStringLiteral("Version")).toString());
  // simplified folds newlines and runs of spaces into single spaces, so the title is one line
  // before it is cut at the label's width.
  titleLable_->setText(titleLable_->fontMetrics().elidedText(title.simplified(), Qt::ElideRight, titleLable_->width()));

  // The notes are "1", "2", … without gaps; whatever else the list holds is not a note.
  QStringList notes;
  // Keys "1", "2" and "4" give two notes; "4" is never read because "3" is missing.
  for (int j = 1; remote->contains(QString::number(j)); ++j) notes << remote->value(QString::number(j)).toString();

  // Deleting the previous labels keeps a second call from stacking notes over the old ones.
  for (QLabel* old : noteLabels()) delete old;
  const QFont measure = measureFont();
  QList<int> heights;
  double total = 0;
  for (const QString& note : notes) {
    // Each note is measured at width 200. The total counts at least 30 per note, and the label
    // itself is at least 25 tall, rounded up: a note measuring 18 adds 30 to the total and gets a
    // 25-point label.
    const double h = heightForStringDrawing(note, measure, 200);
    total += std::max(h, 30.0);
    heights << int(std::ceil(std::max(h, 25.0)));
  }
  // The notes widget is never shorter than the 170-point area. Three short notes (total 90) give
  // 170 and no scrolling, while eight notes of 30 give 240 and scroll by 70.
  const int docHeight = int(std::ceil(std::max(total, double(kNotesMinHeight))));
  showVersionScrollView_->setGeometry(0, 0, kNotesWidth, docHeight);

  int top = 0;
  for (int j = 0; j < notes.size(); ++j) {
    // Labels are numbered by position ("1.", "2." …), whatever keys the notes came from, and are
    // stacked with each label's top at the sum of the heights above it.
    QLabel* label = PanelLook::wrappingLabel(showVersionScrollView_, QString::number(j + 1) + QLatin1Char('.') + notes[j],
                                             CommUti::lightFont(12), QColor(255, 255, 255, 204),
                                             QRect(0, top, kNotesWidth, heights[j]));
    // noteLabels finds the labels by this name.
    label->setObjectName(QStringLiteral("note"));
    // A tool tip reads markup by guess; the note is escaped inside an explicit rich-text frame.
    label->setToolTip(QStringLiteral("<qt>") + notes[j].toHtmlEscaped() + QStringLiteral("</qt>"));
    label->show();
    top += heights[j];
  }
  // A new list always starts at its first note.
  changeValueScrollView_->verticalScrollBar()->setValue(0);
  changeValueScrollView_->update();
}

// Children are listed in the order they were added, which is the order the notes were laid out.
// The name filter skips any other child.
QList<QLabel*> UpdateViewController::noteLabels() const {
  QList<QLabel*> out;
  for (QObject* child : showVersionScrollView_->children())
    if (auto* l = qobject_cast<QLabel*>(child); l && l->objectName() == QLatin1String("note")) out << l;
  return out;
}

void UpdateViewController::updateClickHereAction() {
  // The dialog closes even when no link is found; an empty link opens nothing.
  closeWindow();
  const QString link = JXLinkUrl::GetUrl(QStringLiteral("UpdateURL"));
  if (!link.isEmpty()) openUrl_(QUrl(link));
}
