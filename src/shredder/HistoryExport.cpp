/*
 * Builds one run's history as an XHTML page and writes it to disk with a given user's rights. look
 * opens the target's folder through SafeFs::openParent and classifies the final name without
 * following it. inspect runs look under runAs so the screen can ask about replacing before
 * anything is written. writeAs runs writeHere, which looks again, writes the bytes to a random
 * temporary name in the same folder, syncs it, and renames it onto the target. writeHTML is the
 * short path, using default UserRights and always replacing.
 */
#include "HistoryExport.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString sp(int n) { return QString(n, QLatin1Char(' ')); }

// Text and attribute values both: the page must stay well-formed whatever a file name holds.
QString esc(const QString& s) {
  // toHtmlEscaped leaves the apostrophe alone, so it is replaced here as well: "a'b<c" becomes
  // "a&#39;b&lt;c".
  QString out = s.toHtmlEscaped();
  out.replace(QLatin1Char('\''), QLatin1String("&#39;"));
  return out;
}

QString head() {
  const QString s5 = sp(5);
  QStringList parts{
      R"(<!DOCTYPE html PUBLIC "-//W3C//DTD XHTML 1.0 Transitional//EN" "http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd">)",
      R"(<html xmlns="http://www.w3.org/1999/xhtml">)",
      "<head>",
      R"(<meta content="initial-scale=1.0,user-scalable=no,maximum-scale=1,width=device-width" name="viewport" />)",
      R"(<meta content="telephone=no" name="format-detection" />)",
      R"(<meta content="black" name="apple-mobile-web-app-status-bar-style" />)",
      R"(<meta content="yes" name="apple-mobile-web-app-capable" />)",
      R"(<meta http-equiv="Content-Type" content="text/html; charset=utf-8" />)",
      "<title>Erasure History</title>",
      R"(<style type="text/css">)",
  };
  // Five spaces go between the head's tags and after the last one, so the first style rule follows
  // on.
  QString out = parts.join(s5) + s5;
  const char* rules[] = {
      R"(table,table tr th, table tr td { border:1px solid #2A304E; font-family:Segoe,  "Segoe UI ",  "DejaVu Sans ",  "Trebuchet MS ", Verdana, sans-serif; })",
      "table { width: 800px; min-height: 25px; line-height: 25px; border-collapse: collapse; margin:0 auto; "
      "font-size:12px; color:#2A304E;}",
      "td { padding:4px 12px;}",
      "th { padding:4px 12px; background-color:#767C9A; color:#fff;}",
      ".title { background-color:#7FCFDC; text-align:center; color:#fff;}",
  };
  for (const char* r : rules) out += QString::fromUtf8(r) + s5;
  // The table opened here is closed by page after the rows.
  out += QStringList{"</style>", "</head>", "<body>", "<!--toplink-->", R"(<table width="200" border="1">)"}.join(s5);
  return out;
}

QString lineRow(const HistoryLine& l, bool title) {
  return (title ? QStringLiteral("<tr class=\"title\">") : QStringLiteral("<tr>")) + sp(22) + "<td>" +
         esc(l.items) + "</td>" + sp(23) + "<td>" + esc(l.erasureStandard) + "</td>" + sp(23) + "<td>" +
         esc(l.result) + "</td>" + sp(23) + "</tr>";
}

// strerror's text is in the local encoding, not necessarily UTF-8.
QString errorText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// Why the folder a page was to go in could not be reached, in words.
QString folderReason(const SafeFs::Failure& why) {
  switch (why.problem) {
    case SafeFs::Problem::Link:
      return QStringLiteral("a folder on the way to it is a symbolic link");
    case SafeFs::Problem::NotFound:
      return QStringLiteral("its folder does not exist");
    case SafeFs::Problem::NotFolder:
      return QStringLiteral("a part of the path is not a folder");
    case SafeFs::Problem::Denied:
      return QStringLiteral("you may not write in that folder");
    case SafeFs::Problem::Invalid:
      return QStringLiteral("it is not a usable file name");
    default:
      // For any other problem, the errno text is used when an error was recorded, otherwise
      // SafeFs's own wording.
      return why.error ? errorText(why.error) : QString::fromUtf8(SafeFs::describe(why.problem));
  }
}

// What is at the name inside the folder, never followed. With the folder unreachable, parent is
// left invalid and the target says why.
HistoryExport::Target look(const QString& path, SafeFs::Parent& parent) {
  SafeFs::Failure why;
  // On success, parent holds an open folder descriptor and the last path component, and every
  // later call works relative to that descriptor.
  parent = SafeFs::openParent(QFile::encodeName(path).toStdString(), SafeFs::Mounts::Cross, &why);
  if (!parent.valid()) return {HistoryExport::Target::Refused, folderReason(why)};
  struct stat st {};
  if (::fstatat(parent.dir.get(), parent.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    // Only a missing name counts as free; a refused look or any other error refuses the target.
    if (errno == ENOENT) return {HistoryExport::Target::Free, {}};
    if (errno == EACCES) return {HistoryExport::Target::Refused, QStringLiteral("you may not write in that folder")};
    return {HistoryExport::Target::Refused, errorText(errno)};
  }
  // The link test comes first because AT_SYMLINK_NOFOLLOW describes the link itself, not what it
  // points to.
  if (S_ISLNK(st.st_mode)) return {HistoryExport::Target::Refused, QStringLiteral("the name is a symbolic link")};
  if (!S_ISREG(st.st_mode)) return {HistoryExport::Target::Refused, QStringLiteral("the name is not a regular file")};
  return {HistoryExport::Target::File, {}};
}

bool writeAll(int fd, const QByteArray& bytes) {
  const char* p = bytes.constData();
  qsizetype left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, size_t(left));
    // An interrupted write is retried; a zero-byte write counts as failure so the loop cannot
    // spin.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    // Short writes move the pointer forward and loop for the rest.
    p += n;
    left -= n;
  }
  return true;
}

// Runs on a thread that holds the writer's rights.
HistoryExport::Written writeHere(const QString& path, const QByteArray& bytes, bool replace) {
  SafeFs::Parent parent;
  const HistoryExport::Target target = look(path, parent);
  if (target.state == HistoryExport::Target::Refused) return {false, target.reason};
  // An existing file without replace is refused before any temporary file is made.
  if (target.state == HistoryExport::Target::File && !replace)
    return {false, QStringLiteral("a file of that name already exists")};
  const int dir = parent.dir.get();
  // A fresh name beside the target: the page appears whole under its name or not at all.
  QByteArray temp;
  int fd = -1;
  // Up to 100 random names are tried; O_EXCL and O_NOFOLLOW make openat fail rather than reuse or
  // follow an existing name, and only EEXIST leads to another try.
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = ".ErasureHistory-" + QByteArray::number(QRandomGenerator::global()->generate64(), 36) + ".tmp";
    fd = ::openat(dir, temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0 && errno != EEXIST) break;
  }
  // errno here still belongs to the last failed openat.
  if (fd < 0) return {false, errno == EACCES || errno == EPERM ? QStringLiteral("you may not write in that folder")
                                                               : errorText(errno)};
  // The data is synced before the rename, so the name never points at a page that is only partly
  // on disk.
  bool ok = writeAll(fd, bytes) && ::fsync(fd) == 0;
  int error = errno;
  // A close failure counts only when everything before it succeeded, so the first error is the one
  // reported.
  if (::close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (ok) {
    // Renaming replaces whatever holds the name now (a link included) and never follows it;
    // without replace, a name taken since the look is left alone.
    const int rc = target.state == HistoryExport::Target::File
                       ? ::renameat(dir, temp.constData(), dir, parent.name.c_str())
                       : ::renameat2(dir, temp.constData(), dir, parent.name.c_str(), RENAME_NOREPLACE);
    ok = rc == 0;
    error = errno;
  }
  // On any failure the temporary file is removed; EEXIST comes from RENAME_NOREPLACE when the name
  // was taken after the look.
  if (!ok) {
    ::unlinkat(dir, temp.constData(), 0);
    return {false, error == EEXIST ? QStringLiteral("a file of that name already exists") : errorText(error)};
  }
  return {true, {}};
}

}  // namespace

namespace HistoryExport {

Target inspect(const QString& path, const SafeFs::UserRights& who) {
  // This default stands when runAs does not run the lambda.
  Target out{Target::Refused, QStringLiteral("your rights could not be taken")};
  SafeFs::runAs(who, [&] {
    SafeFs::Parent parent;
    out = look(path, parent);
  });
  return out;
}

Written writeAs(const QString& path, const QByteArray& bytes, const SafeFs::UserRights& who, bool replace) {
  // As in inspect, this default is the result unless the lambda runs.
  Written out{false, QStringLiteral("your rights could not be taken")};
  SafeFs::runAs(who, [&] { out = writeHere(path, bytes, replace); });
  return out;
}

QString proposedName(const QDateTime& now) {
  return QStringLiteral("ErasureHistory(%1)").arg(DoDataBase::timeKey(now));
}

QString pathWithExtension(const QString& chosen) {
  // The check ignores case: "page.HTML" is kept, "page" becomes "page.html", and "page.htm"
  // becomes "page.htm.html".
  return chosen.endsWith(QLatin1String(".html"), Qt::CaseInsensitive) ? chosen : chosen + ".html";
}

QByteArray page(const QString& timeKey, const QVector<HistoryLine>& lines) {
  QString out = head();
  // The header row spans all three columns and shows the run's key.
  out += "<tr>" + sp(24) + "<th colspan=\"3\">" + esc(timeKey) + "</th>" + sp(25) + "</tr>";
  // A line whose items text is exactly "Items" is the caption line and gets the title class.
  for (const HistoryLine& l : lines) out += lineRow(l, l.items == QLatin1String("Items"));
  out += "</table>" + sp(5) + "</body>" + sp(6) + "</html>";
  // UTF-8 matches the charset declared in the page's meta tag.
  return out.toUtf8();
}

bool writeHTML(const QString& path, const QString& timeKey, const QVector<HistoryLine>& lines) {
  // With default rights and replace set, an existing regular file at the path is overwritten.
  return writeAs(path, page(timeKey, lines), SafeFs::UserRights{}, true).ok;
}

}  // namespace HistoryExport
