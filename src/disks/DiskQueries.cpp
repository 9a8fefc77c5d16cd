/*
 * Runs the diskutil that ResourcePaths::trustedTool accepts, through CommandRunner, and reads its
 * plist output as dictionaries. The info and list queries both go through dictionaryOf, which
 * gives nothing when the run fails or the answer is not a dictionary. The size text clamps an
 * unsigned count into the signed range SizeText takes.
 */
#include "DiskQueries.h"

#include "Plist.h"
#include "ResourcePaths.h"
#include "SizeText.h"

#include <limits>

namespace DiskQueries {

namespace {
std::optional<QVariantMap> dictionaryOf(const CommandResult& r) {
  if (!r.ok) return std::nullopt;
  const auto v = Plist::parse(r.out);
  if (!v || v->typeId() != QMetaType::QVariantMap) return std::nullopt;
  return v->toMap();
}
}  // namespace

CommandResult runDiskutil(const QStringList& args, int timeoutMs, const CommandRunner::OutputLineHandler& onOutputLine) {
  const QString tool = ResourcePaths::trustedTool(QStringLiteral("diskutil"));
  if (tool.isEmpty()) {
    CommandResult r;
    // Only `command` is filled in, and it names the resource path, so a log shows which tool was
    // refused.
    r.command = ResourcePaths::resource(QStringLiteral("diskutil")) + QStringLiteral(" (missing or not trusted)");
    return r;
  }
  return CommandRunner::run(tool, args, {}, timeoutMs, onOutputLine);
}

std::optional<QVariantMap> getDisjInfo(const QString& identifier) {
  if (identifier.isEmpty()) return std::nullopt;
  return dictionaryOf(runDiskutil({QStringLiteral("info"), QStringLiteral("-plist"), identifier}, 60000));
}

std::optional<QVariantMap> getAllDiskAndVolumes() {
  return dictionaryOf(runDiskutil({QStringLiteral("list"), QStringLiteral("-plist")}, 60000));
}

QString byteToSizeWithByte(quint64 bytes) {
  // A count above qint64's maximum would turn negative in the cast, so it is held at that maximum
  // first: 2^64−1 bytes are shown as 2^63−1.
  const quint64 cap = quint64(std::numeric_limits<qint64>::max());
  return SizeText::upToTB(qint64(bytes > cap ? cap : bytes));
}

}  // namespace DiskQueries
