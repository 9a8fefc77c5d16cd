/*
 * Builds the dialog that reports a stopped or partial removal. It starts at a small fixed size
 * with a cancellation message. setStayedFiles creates a two-column list once, refills it on each
 * call, and grows the dialog around it. stayedLines reads the rows back as text.
 */
#include "DuplicationDetFailViewController.h"

#include "CommUti.h"
#include "Images.h"
#include "PanelLook.h"
#include "TextImageButton.h"

#include <QHeaderView>
#include <QStyledItemDelegate>
#include <algorithm>
#include <QLabel>
#include <QTreeWidget>

namespace {
constexpr int kWidth = 440;
constexpr int kListWidth = 680;

// Paths lose their start when long (the folders that tell copies apart are at the end); reasons
// their end.
class StayedDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    // Column 0 holds paths and is cut at the left; every other column is cut at the right.
    option->textElideMode = index.column() == 0 ? Qt::ElideLeft : Qt::ElideRight;
  }
};
}  // namespace

DuplicationDetFailViewController::DuplicationDetFailViewController(QWidget* parent) : DialogViewController(parent) {
  resize(kWidth, 180);
  auto* image = new QLabel(this);
  image->setPixmap(Images::pixmap(QStringLiteral("ic_result_fail"), QSize(40, 40)));
  image->setGeometry(30, 30, 40, 40);
  title_ = PanelLook::label(this, QStringLiteral("Removal stopped"), PanelLook::dialogTitleFont(), PanelLook::white(),
                            QRect(88, 28, 320, 22));
  failNode_ = PanelLook::wrappingLabel(this, QStringLiteral("The removal was cancelled. Files not yet removed are still there."),
                                       CommUti::regularFont(13), PanelLook::dialogTextColor(), QRect(88, 56, 320, 48));
  failViewOkBut_ = PanelLook::secondaryButton(this, QStringLiteral("OK"), QRect(kWidth - 140, 122, 110, 32));
  connect(failViewOkBut_, &QAbstractButton::clicked, this, [this] { closeWindow(); });
}

void DuplicationDetFailViewController::setFailNode(const QString& text) { failNode_->setText(text); }

QString DuplicationDetFailViewController::failNodeText() const { return failNode_->text(); }

void DuplicationDetFailViewController::setTitle(const QString& text) { title_->setText(text); }

void DuplicationDetFailViewController::setStayedFiles(const QList<QPair<QString, QString>>& stayed) {
  // With nothing to list, the dialog keeps its small layout and no list is created.
  if (stayed.isEmpty()) return;
  // Created on the first call only; later calls reuse it.
  if (!list_) {
    list_ = new QTreeWidget(this);
    list_->setColumnCount(2);
    list_->setHeaderLabels({QStringLiteral("File"), QStringLiteral("Why it stayed")});
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setFocusPolicy(Qt::NoFocus);
    list_->setItemDelegate(new StayedDelegate(list_));
    list_->setFont(CommUti::regularFont(12));
    list_->header()->setStretchLastSection(true);
    list_->setStyleSheet(QStringLiteral(
        "QTreeWidget { background: #1d1d2a; color: #e4e6ee; border: 1px solid #2c2c3e; }"
        "QHeaderView::section { background: #1d1d2a; color: #b2b6c6; border: none; padding: 2px 6px; }"));
  }
  // Cleared so a repeated call replaces the rows instead of adding to them.
  list_->clear();
  for (const auto& [path, reason] : stayed) {
    auto* row = new QTreeWidgetItem(list_, {path, reason});
    row->setToolTip(0, path);
    row->setToolTip(1, reason);
  }
  // Room for the paths and their reasons; the list scrolls beyond ten rows.
  const int rows = int(std::min<qsizetype>(stayed.size(), 10));
  // Uses row 0's height with a floor of 18. For example, 25 copies, a 24 px header and 20 px rows
  // give 24 + 10·20 + 6 = 230, so the dialog is 56 + 48 + 230 + 68 = 402 high.
  const int listHeight = list_->header()->sizeHint().height() + rows * std::max(list_->sizeHintForRow(0), 18) + 6;
  resize(kListWidth, 56 + 48 + listHeight + 68);
  title_->setGeometry(88, 28, kListWidth - 118, 22);
  failNode_->setGeometry(88, 56, kListWidth - 118, 40);
  list_->setGeometry(30, 104, kListWidth - 60, listHeight);
  // The path column gets three fifths of the 620 px list, which is 372 px; the reason column
  // stretches over the rest.
  list_->setColumnWidth(0, (kListWidth - 60) * 3 / 5);
  // The OK button sits 18 px below the list, e.g. at y 352 for a 230 px list, leaving 18 px under
  // the 32 px button.
  failViewOkBut_->move(kListWidth - 140, 104 + listHeight + 18);
}

QStringList DuplicationDetFailViewController::stayedLines() const {
  QStringList out;
  // Empty when setStayedFiles never created the list.
  if (!list_) return out;
  for (int i = 0; i < list_->topLevelItemCount(); ++i)
    out << list_->topLevelItem(i)->text(0) + QStringLiteral(": ") + list_->topLevelItem(i)->text(1);
  return out;
}
