/*
 * Tests the settings file helpers against a resources folder pointed at a temporary folder holding
 * a fixed plist. They check that a change keeps the other keys and the file's mode and owner and
 * leaves no temporary file, that two concurrent writers lose no key, and that reads follow
 * replacement, rewrite and removal of the file. They also check that a corrupt, missing, linked or
 * FIFO file is neither used nor written, with the problem reported once per run, and that plist
 * values survive the XML round trip. TearDown resets the resource folder, and the problem tests
 * restore the handler and listener they install.
 */
#include "JXLinkUrl.h"
#include "Plist.h"
#include "ResourcePaths.h"
#include "SettingsPlist.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <sys/stat.h>
#include <functional>
#include <thread>

namespace {

// Tests derive changed or corrupt copies of this text by replacing or cutting it, so "someone"
// must occur only once, as the USERNAME value.
const QByteArray kShipped = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
	<key>Link</key>
	<dict>
		<key>IniURL</key><string>https://example.org/update.plist</string>
		<key>UserGuide</key><string></string>
	</dict>
	<key>VersionCheck</key><integer>120</integer>
	<key>USERNAME</key><string>someone</string>
</dict>
</plist>
)";

class Settings : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every test starts from the unchanged plist in its own temporary folder.
    folder.write("TamblewickBase.plist", kShipped);
    ResourcePaths::setResourcesDirForTesting(folder.dir.path());
  }
  void TearDown() override { ResourcePaths::setResourcesDirForTesting({}); }
  QString file() const { return folder.path("TamblewickBase.plist"); }
  TestFolder folder;
};

}  // namespace

TEST_F(Settings, ChangeKeepsOtherKeysModeAndOwner) {
  // The mode and owner are set to values the writer would not choose by itself, so finding them
  // afterwards shows they were carried over; chown to another uid needs root.
  ASSERT_EQ(::chmod(QFile::encodeName(file()).constData(), 0640), 0);
  ASSERT_EQ(::chown(QFile::encodeName(file()).constData(), 1234, 5678), 0);
  ASSERT_TRUE(SettingsPlist::setValue("WipeFileHistory", "1"));
  const auto map = SettingsPlist::read();
  ASSERT_TRUE(map);
  EXPECT_EQ(map->value("WipeFileHistory").toString(), "1");
  EXPECT_EQ(map->value("VersionCheck").toLongLong(), 120);
  EXPECT_EQ(map->value("USERNAME").toString(), "someone");
  EXPECT_EQ(map->value("Link").toMap().value("IniURL").toString(), "https://example.org/update.plist");
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(file()).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(st.st_uid, 1234u);
  EXPECT_EQ(st.st_gid, 5678u);
  // No temporary file is left beside it.
  EXPECT_EQ(QDir(folder.dir.path()).entryList(QDir::Files).size(), 1);
}

TEST_F(Settings, ConcurrentWritersLoseNothing) {
  constexpr int kKeys = 200;
  auto writer = [](const char* prefix) {
    for (int i = 0; i < kKeys; ++i) SettingsPlist::setValue(QStringLiteral("%1%2").arg(prefix).arg(i), i);
  };
  // Two threads each set 200 distinct keys, and every one must be present at the end, so a write
  // that replaced the file without the other thread's keys would show up as a missing value.
  std::thread a(writer, "a"), b(writer, "b");
  a.join();
  b.join();
  const auto map = SettingsPlist::read();
  ASSERT_TRUE(map);
  for (int i = 0; i < kKeys; ++i) {
    EXPECT_EQ(map->value(QStringLiteral("a%1").arg(i)).toInt(), i);
    EXPECT_EQ(map->value(QStringLiteral("b%1").arg(i)).toInt(), i);
  }
}

// What was read is reused, but never once the file changed: replaced whole as the writers here do
// (even with the same size), rewritten in place, or gone.
TEST_F(Settings, EveryReadSeesTheFileAsItIsNow) {
  EXPECT_EQ(SettingsPlist::value("USERNAME").toString(), "someone");
  QByteArray same = kShipped;
  // "someTWO" is as long as "someone", so the replacement file has the same size, and the rename
  // swaps it in whole; a size check alone would miss this change.
  same.replace("someone", "someTWO");
  const QString beside = folder.path("beside.plist");
  folder.write("beside.plist", same);
  ASSERT_EQ(::rename(QFile::encodeName(beside).constData(), QFile::encodeName(file()).constData()), 0);
  EXPECT_EQ(SettingsPlist::value("USERNAME").toString(), "someTWO");

  QByteArray longer = kShipped;
  longer.replace("someone", "someone else");
  folder.write("TamblewickBase.plist", longer);
  // After the file is written again at its own path with a longer value, the next read must return
  // the new text.
  EXPECT_EQ(SettingsPlist::value("USERNAME").toString(), "someone else");

  ASSERT_TRUE(SettingsPlist::setValue("USERNAME", "root"));
  EXPECT_EQ(SettingsPlist::value("USERNAME").toString(), "root");
  EXPECT_TRUE(SettingsPlist::setValue("USERNAME", "root"));  // already so: nothing to write
  EXPECT_EQ(Plist::readFile(file())->toMap().value("USERNAME").toString(), "root");

  QFile::remove(file());
  // Once the file is gone, read returns nothing even though a value was read from it before.
  EXPECT_FALSE(SettingsPlist::read());
}

TEST_F(Settings, CorruptOrMissingFileIsNeverWritten) {
  // Half of the text cuts the plist off mid-element, so it cannot be parsed, and the file must
  // still hold exactly these bytes after the failed setValue.
  const QByteArray corrupt = kShipped.left(kShipped.size() / 2);
  folder.write("TamblewickBase.plist", corrupt);
  EXPECT_FALSE(SettingsPlist::read());
  EXPECT_FALSE(SettingsPlist::value("VersionCheck").isValid());
  EXPECT_FALSE(SettingsPlist::setValue("FontBold", "X"));
  EXPECT_EQ(folder.read("TamblewickBase.plist"), corrupt);

  QFile::remove(file());
  // With no file present, setValue fails and creates none.
  EXPECT_FALSE(SettingsPlist::setValue("FontBold", "X"));
  EXPECT_FALSE(QFile::exists(file()));
}

namespace {
QStringList g_said;
// Collects every Qt message text while it is installed, so the test can count the ones about the
// settings file.
void keepWarnings(QtMsgType, const QMessageLogContext&, const QString& text) { g_said << text; }
}  // namespace

// Only a regular file is the settings file: a link (to a good list, even) is not followed and a
// FIFO is never waited on. Either is said once, in words, and left as it is.
TEST_F(Settings, OnlyARegularFileIsReadOrWrittenAndTheProblemIsSaidOnce) {
  const QString elsewhere = folder.path("elsewhere.plist");
  // The link target is a valid plist, so refusing the link is about the file's type, not its
  // content, and the target must stay unchanged.
  folder.write("elsewhere.plist", kShipped);
  struct Case {
    const char* what;
    std::function<void()> plant;
  } cases[] = {
      {"link", [&] { ASSERT_TRUE(QFile::link(elsewhere, file())); }},
      {"FIFO", [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(file()).constData(), 0600), 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QFile::remove(file());
    c.plant();
    g_said.clear();
    // The handler is swapped only around the calls under test and the previous one is restored, so
    // other messages go their usual way.
    const QtMessageHandler before = qInstallMessageHandler(keepWarnings);
    EXPECT_FALSE(SettingsPlist::read());
    EXPECT_FALSE(SettingsPlist::value("VersionCheck").isValid());
    EXPECT_FALSE(SettingsPlist::setValue("FontBold", "X"));
    EXPECT_FALSE(SettingsPlist::setValue("FontBold", "Y"));
    qInstallMessageHandler(before);
    // A read, a value lookup and two writes all fail, yet exactly one message may mention the
    // settings file, so repeats are not logged again.
    EXPECT_EQ(g_said.filter("settings file").size(), 1) << g_said.join('\n').toStdString();
    struct stat st {};
    // lstat examines the planted link or FIFO itself rather than anything it leads to.
    ASSERT_EQ(::lstat(QFile::encodeName(file()).constData(), &st), 0);
    EXPECT_FALSE(S_ISREG(st.st_mode));
    EXPECT_EQ(folder.read("elsewhere.plist"), kShipped);
  }
  QFile::remove(file());
}

// The user hears of a settings file that cannot be used once per run, in words, whether it was met
// at start (before the window listened) or at a later write; the file stays as it is, and what goes
// wrong after that is not said again.
TEST_F(Settings, AProblemIsToldToTheUserOncePerRun) {
  const QByteArray corrupt = kShipped.left(kShipped.size() / 2);
  const QString elsewhere = folder.path("elsewhere.plist");
  folder.write("elsewhere.plist", kShipped);
  struct Case {
    const char* name;
    bool atStart;
  } cases[] = {{"met at start", true}, {"met at a write", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // This clears the once-per-run memory so that each case can be told again.
    SettingsPlist::forgetProblemsForTesting();
    QFile::remove(file());
    QStringList told;
    if (c.atStart) {
      folder.write("TamblewickBase.plist", corrupt);
      // In this case the problem is met here, before any listener is set.
      EXPECT_FALSE(SettingsPlist::read());
    } else {
      folder.write("TamblewickBase.plist", kShipped);
    }
    SettingsPlist::setProblemListener([&](const QString& words) { told << words; });
    // Met before anyone listened: told as soon as the window listens.
    EXPECT_EQ(told.size(), c.atStart ? 1 : 0);
    if (!c.atStart) {
      // A good file is written without a word to the listener; it is corrupted only after that.
      EXPECT_TRUE(SettingsPlist::setValue("WipeFileHistory", "1"));
      EXPECT_TRUE(told.isEmpty());
      folder.write("TamblewickBase.plist", corrupt);
    }
    EXPECT_FALSE(SettingsPlist::setValue("FontBold", "X"));
    EXPECT_FALSE(SettingsPlist::setValue("FontBold", "Y"));
    EXPECT_EQ(folder.read("TamblewickBase.plist"), corrupt);
    // Another reason later in the run: said in the log only.
    QFile::remove(file());
    ASSERT_TRUE(QFile::link(elsewhere, file()));
    // A second problem of a different kind, a link, still leaves told at one entry.
    EXPECT_FALSE(SettingsPlist::setValue("FontBold", "Z"));
    ASSERT_EQ(told.size(), 1) << told.join('\n').toStdString();
    EXPECT_TRUE(told[0].contains(file())) << told[0].toStdString();
    EXPECT_TRUE(told[0].contains("left as it is")) << told[0].toStdString();
    // The listener is removed because its lambda refers to the local told, which goes out of scope
    // at the end of the loop body.
    SettingsPlist::setProblemListener({});
  }
  QFile::remove(file());
  SettingsPlist::forgetProblemsForTesting();
}

TEST_F(Settings, LinksByKey) {
  EXPECT_EQ(JXLinkUrl::GetUrl("IniURL"), "https://example.org/update.plist");
  EXPECT_TRUE(JXLinkUrl::GetUrl("UserGuide").isEmpty());  // empty value
  EXPECT_TRUE(JXLinkUrl::GetUrl("OnlineHelp").isEmpty());  // absent key
  // Once Link is a string rather than a dictionary, every link lookup returns empty.
  ASSERT_TRUE(SettingsPlist::setValue("Link", "not a dictionary"));
  EXPECT_TRUE(JXLinkUrl::GetUrl("IniURL").isEmpty());
}

TEST(Plist, ValuesSurviveXmlAndBinaryForms) {
  // One value of each plist kind, including a string with XML special characters and bytes
  // containing a zero, so both escaping and data encoding are exercised.
  QVariantMap m{{"s", "text <&> \"quoted\""},
                {"i", qint64(-42)},
                {"b", true},
                {"r", 1.5},
                {"d", QByteArray("\x00\x01\xff", 3)},
                {"a", QVariantList{1, "two", QVariantMap{{"k", "v"}}}}};
  const auto back = Plist::parse(Plist::toXml(m));
  ASSERT_TRUE(back);
  const QVariantMap r = back->toMap();
  EXPECT_EQ(r.value("s").toString(), m.value("s").toString());
  EXPECT_EQ(r.value("i").toLongLong(), -42);
  EXPECT_TRUE(r.value("b").toBool());
  EXPECT_DOUBLE_EQ(r.value("r").toDouble(), 1.5);
  EXPECT_EQ(r.value("d").toByteArray(), QByteArray("\x00\x01\xff", 3));
  // The map nested inside the list must also come back from the round trip.
  EXPECT_EQ(r.value("a").toList().at(2).toMap().value("k").toString(), "v");
  // Plain text and empty input both fail to parse.
  EXPECT_FALSE(Plist::parse("not a plist"));
  EXPECT_FALSE(Plist::parse(""));
}
