#include "HistoryExport.h"

#include <QSaveFile>

namespace {

QString sp(int n) { return QString(n, QLatin1Char(' ')); }

// Text and attribute values both: the page must stay well-formed whatever a file name holds.
QString esc(const QString& s) {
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
  out += QStringList{"</style>", "</head>", "<body>", "<!--toplink-->", R"(<table width="200" border="1">)"}.join(s5);
  return out;
}

QString lineRow(const HistoryLine& l, bool title) {
  return (title ? QStringLiteral("<tr class=\"title\">") : QStringLiteral("<tr>")) + sp(22) + "<td>" +
         esc(l.items) + "</td>" + sp(23) + "<td>" + esc(l.erasureStandard) + "</td>" + sp(23) + "<td>" +
         esc(l.result) + "</td>" + sp(23) + "</tr>";
}

}  // namespace

namespace HistoryExport {

QString proposedName(const QDateTime& now) {
  return QStringLiteral("ErasureHistory(%1)").arg(DoDataBase::timeKey(now));
}

QString pathWithExtension(const QString& chosen) {
  return chosen.endsWith(QLatin1String(".html"), Qt::CaseInsensitive) ? chosen : chosen + ".html";
}

QByteArray page(const QString& timeKey, const QVector<HistoryLine>& lines) {
  QString out = head();
  out += "<tr>" + sp(24) + "<th colspan=\"3\">" + esc(timeKey) + "</th>" + sp(25) + "</tr>";
  for (const HistoryLine& l : lines) out += lineRow(l, l.items == QLatin1String("Items"));
  out += "</table>" + sp(5) + "</body>" + sp(6) + "</html>";
  return out.toUtf8();
}

bool writeHTML(const QString& path, const QString& timeKey, const QVector<HistoryLine>& lines) {
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return false;
  const QByteArray bytes = page(timeKey, lines);
  if (f.write(bytes) != bytes.size()) {
    f.cancelWriting();
    return false;
  }
  return f.commit();
}

}  // namespace HistoryExport
