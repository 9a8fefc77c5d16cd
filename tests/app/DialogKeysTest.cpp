// The keyboard in every dialog of the program: Escape takes the cancel path, Enter the default
// action, and neither does anything the dialog does not offer.
#include "APFSScanViewController.h"
#include "AboutViewController.h"
#include "CustemTypeButtonView.h"
#include "DoDataBase.h"
#include "CleanerInterEndViewController.h"
#include "CloseBrowerViewController.h"
#include "CopyMakeSureVC.h"
#include "CopyProgreViewController.h"
#include "JXHandButton.h"
#include "DeleteAllCopiesAlert.h"
#include "DialogViewController.h"
#include "DiskListVC.h"
#include "DuplicationDetFailViewController.h"
#include "DuplicationDetProgressViewController.h"
#include "DuplicationDetSuccessViewController.h"
#include "ErrorViewController.h"
#include "ExportViewController.h"
#include "Fakes.h"
#include "FileChooserDialog.h"
#include "FocusChain.h"
#include "FileEraserFailViewController.h"
#include "FileEraserProgressViewController.h"
#include "FileEraserSuccessViewController.h"
#include "FormatProViewController.h"
#include "HistoryViewController.h"
#include "LeftOutViewController.h"
#include "MakeSureFileEraserViewControoler.h"
#include "MakeSureFormatViewController.h"
#include "MakeSureUninstallViewController.h"
#include "MarkSureDeleteVC.h"
#include "NTFSViewController.h"
#include "RadioImageButton.h"
#include "RepairNames.h"
#include "RepairResultViewController.h"
#include "SetEraserLevelVC.h"
#include "SystemEraserViewController.h"
#include "TextImageButton.h"
#include "UninstallProgressViewController.h"
#include "UserDefaults.h"
#include "MakeSureWipeDiskViewController.h"
#include "MakeSureWipeFreeSpaceViewController.h"
#include "WipeDiskProViewController.h"
#include "WipeFreeSpaceProViewController.h"
#include "WipeResultDialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>

namespace {

struct Case {
  const char* name;
  std::function<DialogViewController*()> make;
  const char* escape;  // the button Escape presses; "" for none
  const char* enter;   // the button Enter presses; "" for none
};

template <typename T>
std::function<DialogViewController*()> make() {
  return [] { return new T; };
}

const Case kDialogs[] = {
    {"About", make<AboutViewController>(), "OK", "OK"},
    {"disk-format confirmation", make<MakeSureFormatViewController>(), "Cancel", "Continue"},
    {"disk-format progress", make<FormatProViewController>(), "", ""},
    {"disk-tool result", make<RepairResultViewController>(), "OK", "OK"},
    {"system-volume notice", make<SystemEraserViewController>(), "OK", "OK"},
    {"drive wipe confirmation", make<MakeSureWipeDiskViewController>(), "Cancel", "Continue"},
    {"free-space wipe confirmation", make<MakeSureWipeFreeSpaceViewController>(), "Cancel", "Continue"},
    {"drive wipe progress", make<WipeDiskProViewController>(), "Cancel", ""},
    {"free-space wipe progress", make<WipeFreeSpaceProViewController>(), "Cancel", ""},
    {"wipe success", make<WipeSuccessViewController>(), "OK", "OK"},
    {"wipe failure", make<WipeFailViewController>(), "OK", "OK"},
    {"erase confirmation", make<MakeSureFileEraserViewControoler>(), "Cancel", "Continue"},
    {"erase progress", make<FileEraserProgressViewController>(), "Cancel", ""},
    {"erase success", make<FileEraserSuccessViewController>(), "OK", "OK"},
    {"erase failure", make<FileEraserFailViewController>(), "OK", "OK"},
    {"items left out", make<LeftOutViewController>(), "OK", "OK"},
    {"NTFS notice", make<NTFSViewController>(), "OK", "OK"},
    {"history export", make<ExportViewController>(), "OK", "OK"},
    {"file chooser", [] { return new FileChooserDialog(nullptr, FileChooserDialog::Mode::FilesAndFolders); },
     "Cancel", "Add"},
    {"folder chooser", [] { return new FileChooserDialog(nullptr, FileChooserDialog::Mode::Folder); }, "Cancel",
     "Choose"},
    {"copy confirmation", make<CopyMakeSureVC>(), "Cancel", "Copy Now"},
    {"copy progress", make<CopyProgreViewController>(), "Cancel", ""},
    {"copy error", make<ErrorViewController>(), "Done", "Done"},
    {"copy file picker", make<DiskListVC>(), "Cancel", "Done"},
    {"uninstall progress", make<UninstallProgressViewController>(), "", ""},
    {"close the browsers", make<CloseBrowerViewController>(), "Cancel", "Close"},
    {"browser volume notice", make<APFSScanViewController>(), "OK", "OK"},
    {"browser cleaned", [] { return new CleanerInterEndViewController; }, "OK", "OK"},
    {"duplicates removal", make<MarkSureDeleteVC>(), "Cancel", "Continue"},
    {"every copy ticked", make<DeleteAllCopiesAlert>(), "Cancel", "OK"},
    {"duplicates progress", make<DuplicationDetProgressViewController>(), "Cancel", ""},
    {"duplicates success", [] { return new DuplicationDetSuccessViewController(1000); }, "OK", "OK"},
    {"duplicates failure", make<DuplicationDetFailViewController>(), "OK", "OK"},
};

// Shows the dialog, types the key where the keyboard is, and answers which buttons were pressed
// and whether the dialog is still up.
struct KeyResult {
  QStringList pressed;
  bool stillOpen = false;
};

KeyResult press(DialogViewController* dialog, int key, QWidget* focus = nullptr) {
  KeyResult r;
  for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>())
    QObject::connect(b, &QAbstractButton::clicked, b, [&r, b] { r.pressed << b->text(); });
  QPointer<StatusAttachedWindow> host = presentDialog(dialog, nullptr);
  EXPECT_TRUE(host);
  if (!host) return r;
  EXPECT_TRUE(QTest::qWaitForWindowExposed(host));
  if (focus) focus->setFocus(Qt::TabFocusReason);
  QWidget* target = QApplication::focusWidget() && host->isAncestorOf(QApplication::focusWidget())
                        ? QApplication::focusWidget()
                        : host.data();
  QTest::keyClick(target, Qt::Key(key));
  QCoreApplication::processEvents();
  r.stillOpen = host && host->isVisible();
  if (host) host->close();
  QCoreApplication::processEvents();
  return r;
}

QAbstractButton* buttonTitled(QWidget* w, const QString& title) {
  for (QAbstractButton* b : w->findChildren<QAbstractButton*>())
    if (b->text() == title && b->isVisibleTo(w)) return b;
  return nullptr;
}

class DialogKeys : public ::testing::Test {
 protected:
  ResourcesCopy res;
  ScopedDialogRunner runner{DialogRunners::nonBlocking};
};

}  // namespace

TEST_F(DialogKeys, EscapeCancelsAndEnterAcceptsInEveryDialog) {
  for (const Case& c : kDialogs) {
    SCOPED_TRACE(c.name);
    for (const auto& [key, expected] : {std::pair{int(Qt::Key_Escape), c.escape},
                                        std::pair{int(Qt::Key_Return), c.enter},
                                        std::pair{int(Qt::Key_Enter), c.enter}}) {
      const KeyResult r = press(c.make(), key);
      const QStringList want = *expected ? QStringList{QString::fromLatin1(expected)} : QStringList{};
      EXPECT_EQ(r.pressed.join(", ").toStdString(), want.join(", ").toStdString()) << "key " << QKeySequence(key).toString().toStdString();
    }
  }
}

// Sends one key event of Enter where the keyboard is in the host (or to the host).
void sendEnter(QWidget* host, QEvent::Type type, bool repeat) {
  QWidget* at = QApplication::focusWidget();
  QWidget* target = at && host && host->isAncestorOf(at) ? at : host;
  QKeyEvent e(type, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), repeat);
  QCoreApplication::sendEvent(target, &e);
  QCoreApplication::processEvents();
}

// A held Enter confirms nothing: neither its repeats nor a press that was already down when the
// dialog opened (one whose repeats come unmarked) press a button; a fresh press after the release
// does.
TEST_F(DialogKeys, AHeldEnterPressesNothingInAnyDialog) {
  for (const Case& c : kDialogs) {
    if (!*c.enter) continue;
    for (const bool downBeforeShown : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (downBeforeShown ? ", held from before" : ", repeats"));
      DialogViewController* d = c.make();
      QStringList pressed;
      for (QAbstractButton* b : d->findChildren<QAbstractButton*>())
        QObject::connect(b, &QAbstractButton::clicked, b, [&pressed, b] { pressed << b->text(); });
      // The press that opened the dialog, on the window behind it.
      QWidget behind;
      if (downBeforeShown) sendEnter(&behind, QEvent::KeyPress, false);
      QPointer<StatusAttachedWindow> host = presentDialog(d, nullptr);
      ASSERT_TRUE(host);
      ASSERT_TRUE(QTest::qWaitForWindowExposed(host));
      for (int i = 0; i < 5 && host; ++i) sendEnter(host, QEvent::KeyPress, !downBeforeShown);
      EXPECT_EQ(pressed.join(", ").toStdString(), "");
      EXPECT_TRUE(host && host->isVisible());
      // Let go, and press again.
      sendEnter(host ? static_cast<QWidget*>(host) : &behind, QEvent::KeyRelease, false);
      if (!host) continue;
      sendEnter(host, QEvent::KeyPress, false);
      if (host) sendEnter(host, QEvent::KeyRelease, false);
      EXPECT_EQ(pressed.join(", ").toStdString(), c.enter);
      if (host) host->close();
      QCoreApplication::processEvents();
    }
  }
}

// Escape reaches the dialog also from a focused button that takes no clicks, and Enter on a focused
// button presses that button, not the default one.
TEST_F(DialogKeys, TheFocusedButtonDecidesEnterAndNeverSwallowsEscape) {
  {
    auto* d = new MakeSureFileEraserViewControoler;
    const KeyResult r = press(d, Qt::Key_Return, buttonTitled(d, "Cancel"));
    EXPECT_EQ(r.pressed, QStringList{"Cancel"});
    EXPECT_FALSE(r.stillOpen);
  }
  {
    auto* d = new MakeSureFileEraserViewControoler;
    auto* cont = static_cast<TextImageButton*>(buttonTitled(d, "Continue"));
    cont->setButtonEnabled(false);
    const KeyResult r = press(d, Qt::Key_Escape, cont);
    EXPECT_EQ(r.pressed, QStringList{"Cancel"});
  }
}

// The chooser's path field and list keep Enter: a typed path is opened, nothing is added.
TEST_F(DialogKeys, EnterInTheChoosersPathFieldOpensThePathAndAddsNothing) {
  QTemporaryDir dir;
  ASSERT_TRUE(QDir(dir.path()).mkdir("inside"));
  auto* d = new FileChooserDialog(nullptr, FileChooserDialog::Mode::FilesAndFolders);
  auto* field = d->findChild<QLineEdit*>();
  ASSERT_TRUE(field);
  field->setText(dir.path() + "/inside");
  const KeyResult r = press(d, Qt::Key_Return, field);
  EXPECT_EQ(r.pressed, QStringList{});
  EXPECT_TRUE(r.stillOpen);
}

// Tab walks a dialog's buttons in reading order, whatever order they were made in.
TEST_F(DialogKeys, TabFollowsTheLayout) {
  auto* d = new MakeSureFileEraserViewControoler;
  // Made in reverse order: the right-hand button first.
  auto* right = new TextImageButton(d);
  right->setGeometry(300, 170, 110, 20);
  right->setText("right");
  auto* left = new TextImageButton(d);
  left->setGeometry(20, 172, 110, 20);
  left->setText("left");
  QPointer<StatusAttachedWindow> host = presentDialog(d, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(host));
  QAbstractButton* cancel = buttonTitled(d, "Cancel");
  cancel->setFocus(Qt::TabFocusReason);
  QStringList order;
  for (int i = 0; i < 4; ++i) {
    order << static_cast<QAbstractButton*>(QApplication::focusWidget())->text();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  }
  EXPECT_EQ(order, (QStringList{"Cancel", "Continue", "left", "right"}));
  host->close();
}

// The erasure-level sheet slides in over a screen: it takes the keyboard, Escape puts it away
// unchanged and Enter saves the marked level.
TEST_F(DialogKeys, TheErasureLevelSheetCancelsOnEscapeAndSavesOnEnter) {
  struct Closer : SetEraserLevelVCDelegate {
    int closes = 0;
    void closeSetEraserLevelView() override { ++closes; }
  } closer;
  UserDefaults::setEraserTimes(1);
  QWidget screen;
  screen.resize(720, 600);
  auto* sheet = new SetEraserLevelVC(&screen);
  sheet->setDelegate(&closer);
  sheet->setEraserLevelSelect();
  screen.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));
  QApplication::setActiveWindow(&screen);
  EXPECT_TRUE(sheet->hasFocus());

  sheet->setLevelStr("7");
  QTest::keyClick(sheet, Qt::Key_Escape);
  EXPECT_EQ(closer.closes, 1);
  EXPECT_EQ(UserDefaults::eraserTimes(), 1);

  sheet->setLevelStr("7");
  QTest::keyClick(sheet, Qt::Key_Return);
  EXPECT_EQ(closer.closes, 2);
  EXPECT_EQ(UserDefaults::eraserTimes(), 7);
}

namespace {

bool takesTab(const QWidget* w, const QWidget* in) {
  return (w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(in) && w->isEnabled();
}

// The control that holds the keyboard shows it: drawn with the focus it looks different from
// drawn without (the keyboard handed back to its panel).
void expectFocusShows(QWidget* control, QWidget* panel) {
  ASSERT_TRUE(control);
  ASSERT_TRUE(control->hasFocus()) << control->metaObject()->className();
  const QImage with = control->grab().toImage();
  panel->setFocus(Qt::OtherFocusReason);
  ASSERT_FALSE(control->hasFocus());
  const QImage without = control->grab().toImage();
  EXPECT_NE(with, without) << control->metaObject()->className() << " "
                           << control->objectName().toStdString() << " draws no focus";
}

// Presses Tab where the keyboard is and answers where it went.
QWidget* tab(QWidget* window) {
  QWidget* at = QApplication::focusWidget();
  QTest::keyClick(at && window->isAncestorOf(at) ? at : window, Qt::Key_Tab);
  return QApplication::focusWidget();
}

}  // namespace

// Tab puts the keyboard on a control of the dialog, and that control shows it.
TEST_F(DialogKeys, TabReachesAControlThatShowsTheFocusInEveryDialog) {
  for (const Case& c : kDialogs) {
    SCOPED_TRACE(c.name);
    DialogViewController* d = c.make();
    QPointer<StatusAttachedWindow> host = presentDialog(d, nullptr);
    ASSERT_TRUE(host);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host));
    QApplication::setActiveWindow(host);
    const QList<QWidget*> all = d->findChildren<QWidget*>();
    const bool anyControl = std::any_of(all.begin(), all.end(), [d](QWidget* w) { return takesTab(w, d); });
    QWidget* focused = tab(host);
    if (anyControl) {
      ASSERT_TRUE(focused && d->isAncestorOf(focused));
      expectFocusShows(focused, d);
    }
    host->close();
    QCoreApplication::processEvents();
  }
}

// The panels that slide in over a screen answer the keyboard as dialogs do: Escape puts them away,
// Enter takes their main action (the level panel saves, the history panel closes, whatever holds
// the keyboard in it), and Tab reaches a control that shows the focus.
TEST_F(DialogKeys, EveryPanelAnswersEscapeEnterAndTab) {
  QTemporaryDir dbDir;
  const QString db = dbDir.path() + "/DataBase.db";
  ASSERT_TRUE(QFile::copy(QStringLiteral(ORVELLE_BUILD_DIR "/defaults/DataBase.db"), db));
  QFile(db).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
  DoDataBase::returnDoDataBase()->setPathForTesting(db);
  struct Restore {
    ~Restore() { DoDataBase::returnDoDataBase()->setPathForTesting({}); }
  } restore;
  const auto runs = [] { return DoDataBase::returnDoDataBase()->getAllData().size(); };

  struct Closer : SetEraserLevelVCDelegate, HistoryVCDelegate {
    int closes = 0;
    void closeSetEraserLevelView() override { ++closes; }
    void closeHistoryView() override { ++closes; }
  };
  enum class Kind { Level, History, EmptyHistory };
  struct PanelCase {
    const char* name;
    Kind kind;
  } cases[] = {{"erasure level", Kind::Level},
               {"history runs", Kind::History},
               {"no history yet", Kind::EmptyHistory}};
  for (const PanelCase& c : cases) {
    for (int key : {int(Qt::Key_Escape), int(Qt::Key_Return), int(Qt::Key_Enter), int(Qt::Key_Tab)}) {
      SCOPED_TRACE(std::string(c.name) + ", key " + QKeySequence(key).toString().toStdString());
      for (const QString& k : DoDataBase::returnDoDataBase()->getAllData().keys())
        DoDataBase::returnDoDataBase()->deleteDataWithKey(k);
      if (c.kind != Kind::EmptyHistory) {
        ASSERT_TRUE(DoDataBase::returnDoDataBase()->writePlistForHistoryWithArr({{"/home/a/report.pdf", "Erased"}}));
      }
      UserDefaults::setEraserTimes(1);
      Closer closer;
      QWidget screen;
      screen.resize(720, 600);
      QWidget* panel = nullptr;
      if (c.kind == Kind::Level) {
        auto* level = new SetEraserLevelVC(&screen);
        level->setDelegate(&closer);
        level->setEraserLevelSelect();
        level->setLevelStr("3");
        panel = level;
      } else {
        auto* history = new HistoryViewController(&screen);
        history->setDelegate(&closer);
        history->getEraserHistory();
        panel = history;
      }
      screen.show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));
      QApplication::setActiveWindow(&screen);
      ASSERT_TRUE(panel->isAncestorOf(QApplication::focusWidget()) || panel->hasFocus());
      if (key == Qt::Key_Tab) {
        QWidget* focused = tab(&screen);
        ASSERT_TRUE(focused && panel->isAncestorOf(focused));
        expectFocusShows(focused, panel);
        EXPECT_EQ(closer.closes, 0);
        continue;
      }
      QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
      EXPECT_EQ(closer.closes, 1);
      // Only Enter on the level panel stores the level; no key empties the history.
      EXPECT_EQ(UserDefaults::eraserTimes(), c.kind == Kind::Level && key != Qt::Key_Escape ? 3 : 1);
      EXPECT_EQ(runs(), c.kind == Kind::EmptyHistory ? 0 : 1);
    }
  }
}

// The controls that paint themselves show the focus too: the erasure levels and the sidebar's tools.
TEST_F(DialogKeys, SelfPaintedControlsShowTheFocus) {
  QWidget screen;
  screen.resize(720, 600);
  auto* level = new SetEraserLevelVC(&screen);
  level->setEraserLevelSelect();
  auto* tool = new CustemTypeButtonView(&screen);
  tool->nameStr = "Erase Files";
  tool->iconImage = "ic_file";
  tool->sleIconImage = "ic_file_sel";
  tool->setGeometry(0, 0, 190, 28);
  tool->loadView();
  screen.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));
  QApplication::setActiveWindow(&screen);
  const QList<RadioImageButton*> radios = level->findChildren<RadioImageButton*>();
  ASSERT_EQ(radios.size(), 5);
  for (QWidget* control : {static_cast<QWidget*>(radios[0]), static_cast<QWidget*>(radios[4]),
                           static_cast<QWidget*>(tool)}) {
    control->setFocus(Qt::TabFocusReason);
    expectFocusShows(control, &screen);
  }
}

// The file-system pop-up of the format confirmation by keyboard: Space on the box opens it with the
// shown type current, and it stays open while the keyboard is in it; the arrows move over the
// types that can be made, Enter picks one (not the dialog's Continue), Escape closes it with the
// type unchanged, and the keyboard goes back to the box.
TEST_F(DialogKeys, TheFileSystemPopUpIsWorkedByKeys) {
  const QStringList types = RepairNames::formatTypes();
  const QStringList creatable = RepairNames::creatableTypes();
  ASSERT_GE(creatable.size(), 2) << "this machine makes fewer than two of the file systems";
  auto* d = new MakeSureFormatViewController;
  d->setPopUpDelayForTesting(0);
  d->setName(QStringLiteral("Old"), creatable[0]);
  QStringList pressed;
  for (QAbstractButton* b : {static_cast<QAbstractButton*>(d->okButton()), static_cast<QAbstractButton*>(d->noButton())})
    QObject::connect(b, &QAbstractButton::clicked, b, [&pressed, b] { pressed << b->text(); });
  QPointer<StatusAttachedWindow> host = presentDialog(d, nullptr);
  ASSERT_TRUE(host);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(host));
  QApplication::setActiveWindow(host);
  QWidget* box = d->typeSelectBut();
  const auto open = [&]() -> FormatTypeViewController* {
    box->setFocus(Qt::TabFocusReason);
    QTest::keyClick(box, Qt::Key_Space);
    // Its close timer has run out.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    return d->sortAttachedWindow() ? d->formatTypeVC() : nullptr;
  };
  FormatTypeViewController* popUp = open();
  ASSERT_TRUE(popUp) << "the pop-up closed by itself";
  EXPECT_EQ(QApplication::focusWidget(), popUp);
  ASSERT_TRUE(popUp->currentRow());
  EXPECT_EQ(types.value(popUp->currentRow()->objectName().toInt()), creatable[0]);
  QTest::keyClick(popUp, Qt::Key_Down);
  EXPECT_EQ(types.value(popUp->currentRow()->objectName().toInt()), creatable[1]);
  // Past the last type that can be made, the current row stays on it.
  for (int i = 0; i < 4; ++i) QTest::keyClick(popUp, Qt::Key_Down);
  EXPECT_EQ(types.value(popUp->currentRow()->objectName().toInt()), creatable.last());
  QTest::keyClick(popUp, Qt::Key_Home);
  EXPECT_EQ(types.value(popUp->currentRow()->objectName().toInt()), creatable[0]);
  QTest::keyClick(popUp, Qt::Key_Down);
  QTest::keyClick(popUp, Qt::Key_Return);
  EXPECT_EQ(d->typeLabel()->text(), creatable[1]);
  EXPECT_FALSE(d->sortAttachedWindow());
  EXPECT_EQ(QApplication::focusWidget(), box);
  EXPECT_EQ(pressed, QStringList{}) << "Enter in the pop-up pressed a button of the dialog";

  popUp = open();
  ASSERT_TRUE(popUp);
  QTest::keyClick(popUp, Qt::Key_Up);
  QTest::keyClick(popUp, Qt::Key_Escape);
  EXPECT_EQ(d->typeLabel()->text(), creatable[1]);
  EXPECT_FALSE(d->sortAttachedWindow());
  EXPECT_TRUE(host && host->isVisible()) << "Escape in the pop-up closed the dialog";
  EXPECT_EQ(QApplication::focusWidget(), box);
  if (host) host->close();
  QCoreApplication::processEvents();
}

// Tab walks round every dialog and sheet, and each stop it makes is a control that shows the
// keyboard; an area that shows nothing (the uninstall sheet's empty reasons area) is passed over.
TEST_F(DialogKeys, EveryTabStopOfEveryDialogShowsTheKeyboard) {
  MakeSureUninstallViewController sheet;
  const auto app = std::make_shared<AMAppItem>();
  app->name = QStringLiteral("Tool");
  app->path = QStringLiteral("/nonexistent/Tool");
  app->size = QStringLiteral("1.00 MB");
  sheet.setAllRelaltedFiles({AMAppGroup{app}});
  std::vector<std::pair<std::string, std::function<DialogViewController*()>>> all;
  for (const Case& c : kDialogs) all.emplace_back(c.name, c.make);
  all.emplace_back("uninstall sheet", [&sheet] { return sheet.view(); });
  for (const auto& [name, make] : all) {
    SCOPED_TRACE(name);
    DialogViewController* d = make();
    QPointer<StatusAttachedWindow> host = presentDialog(d, nullptr);
    ASSERT_TRUE(host);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host));
    QApplication::setActiveWindow(host);
    QList<QWidget*> seen;
    for (int i = 0; i < 40; ++i) {
      QWidget* at = tab(host);
      if (!at || at == d || !d->isAncestorOf(at) || seen.contains(at)) break;
      seen << at;
    }
    for (QWidget* w : seen) {
      SCOPED_TRACE(w->metaObject()->className());
      EXPECT_TRUE(FocusChain::isStop(w));
      EXPECT_FALSE(qobject_cast<QScrollArea*>(w)) << "an area is a stop";
      w->setFocus(Qt::TabFocusReason);
      expectFocusShows(w, d);
    }
    if (host) host->close();
    QCoreApplication::processEvents();
  }
}

namespace {
double luminanceOf(const QColor& c) {
  const auto channel = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}
}  // namespace

// A link reads at 4.5:1 at least against the dialog it is in: "Open the folder" at the end of a copy.
TEST_F(DialogKeys, TheLinkInTheCopysEndDialogIsReadable) {
  auto* d = new CopyProgreViewController;
  d->showSuccessView();
  QPointer<StatusAttachedWindow> host = presentDialog(d, nullptr);
  ASSERT_TRUE(host && QTest::qWaitForWindowExposed(host));
  QWidget* link = d->openButton();
  ASSERT_TRUE(link->isVisible());
  const QImage shot = host->grab().toImage();
  const QRect at(link->mapTo(host, QPoint(0, 0)), link->size());
  // The background is the colour most of the link's box has; the text's colour is the one that
  // stands out most from it.
  const QColor background = shot.pixelColor(at.right() - 1, at.top() + 1);
  double best = 0;
  for (int y = at.top(); y <= at.bottom(); ++y)
    for (int x = at.left(); x <= at.right(); ++x) {
      const double a = luminanceOf(shot.pixelColor(x, y)), b = luminanceOf(background);
      best = std::max(best, (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05));
    }
  EXPECT_GE(best, 4.5);
  host->close();
  QCoreApplication::processEvents();
}
