#pragma once
#include <QByteArray>
#include <QVariant>
#include <optional>

// Property lists (XML or binary) as Qt values: dictionaries become QVariantMap, arrays
// QVariantList, strings QString, integers qint64/quint64, reals double, booleans bool,
// data QByteArray and dates QDateTime.
namespace Plist {
// Nothing when the bytes are not a property list.
std::optional<QVariant> parse(const QByteArray& bytes);
QByteArray toXml(const QVariant& value);
// Reads a whole file; nothing when it is missing, unreadable or not a property list.
std::optional<QVariant> readFile(const QString& path);
}  // namespace Plist
