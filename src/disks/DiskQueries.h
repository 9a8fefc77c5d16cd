#pragma once
#include "CommandRunner.h"

#include <QStringList>
#include <QVariantMap>

#include <optional>

// Questions and orders for our diskutil tool in Resources. It runs by absolute path with an
// argument list, and its answer is read from its output, so a name is never shell syntax and
// no answer lands in a shared temporary file.
namespace DiskQueries {

// Runs diskutil with these arguments and waits; a tool that is missing or that someone other
// than root could change does not run (the result says it did not start).
// With onOutputLine, its output lines also arrive one by one while it runs.
CommandResult runDiskutil(const QStringList& args, int timeoutMs = 10 * 60 * 1000,
                          const CommandRunner::OutputLineHandler& onOutputLine = {});
// "info -plist <identifier>" as a dictionary; nothing when the tool fails or answers no dictionary.
std::optional<QVariantMap> getDisjInfo(const QString& identifier);
// "list -plist" as a dictionary.
std::optional<QVariantMap> getAllDiskAndVolumes();
// The size text of the volume tables: "%.0f byte", then KB, MB, GB, TB with two decimals.
QString byteToSizeWithByte(quint64 bytes);

}  // namespace DiskQueries
