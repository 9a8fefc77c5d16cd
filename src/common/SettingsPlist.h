#pragma once
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <optional>

// The shared settings file "TamblewickBase.plist" in the application's resources. Every access
// sees the file as it is now (what was read is reused only while the file is unchanged); a change
// reads it, sets one key and writes it all back atomically, under one lock shared by every thread
// and process. A missing, unreadable or corrupt file reads as "no value", and a change to it is
// refused so that it is never overwritten.
namespace SettingsPlist {
QString path();
std::optional<QVariantMap> read();
QVariant value(const QString& key);
bool setValue(const QString& key, const QVariant& value);
// The same rule for any property-list file (the launcher writes the application's file by path).
bool setValueInFile(const QString& file, const QString& key, const QVariant& value);
// A settings file that cannot be read or written is said to the user once per run: the listener
// is called once, with words for the user, for the first such file met this run (at once when it
// was met before the listener was set, as at start; else on the thread that meets it).
void setProblemListener(std::function<void(const QString& words)> listener);
// Tests begin a new run: no problem met yet, none said.
void forgetProblemsForTesting();
}  // namespace SettingsPlist
