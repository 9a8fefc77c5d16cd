/*
 * Converts names between raw bytes and text. decode keeps valid UTF-8 as it is and turns each
 * other byte into one escape code point. encode turns those escapes back into the same bytes, and
 * shown masks them for display.
 */
#include "NativeName.h"

#include <QStringDecoder>

namespace NativeName {

namespace {

// The length of the valid UTF-8 sequence at p (at most n bytes), or 0 when none starts there.
int validSequence(const unsigned char* p, qsizetype n) {
  const unsigned c = p[0];
  if (c < 0x80) return 1;
  auto cont = [&](qsizetype i, unsigned lo = 0x80, unsigned hi = 0xBF) { return i < n && p[i] >= lo && p[i] <= hi; };
  if (c >= 0xC2 && c <= 0xDF) return cont(1) ? 2 : 0;
  // E0 needs A0-BF next, which rejects overlong forms; F0 likewise needs 90 or more, and F4 stops
  // at 8F so nothing passes U+10FFFF.
  if (c == 0xE0) return cont(1, 0xA0) && cont(2) ? 3 : 0;
  if (c == 0xED) return cont(1, 0x80, 0x9F) && cont(2) ? 3 : 0;  // never a surrogate
  if (c >= 0xE1 && c <= 0xEF) return cont(1) && cont(2) ? 3 : 0;
  if (c == 0xF0) return cont(1, 0x90) && cont(2) && cont(3) ? 4 : 0;
  if (c >= 0xF1 && c <= 0xF3) return cont(1) && cont(2) && cont(3) ? 4 : 0;
  if (c == 0xF4) return cont(1, 0x80, 0x8F) && cont(2) && cont(3) ? 4 : 0;
  return 0;
}

// A code point that stands for one byte of a name that is not valid UTF-8.
bool isByteCode(const QString& text, qsizetype i) {
  const char16_t u = text.at(i).unicode();
  // A low surrogate right after a high one is half of a real character, not an escape.
  return u >= 0xDC80 && u <= 0xDCFF && (i == 0 || !text.at(i - 1).isHighSurrogate());
}

}  // namespace

QByteArray encode(const QString& path) {
  QByteArray out;
  qsizetype run = 0;
  for (qsizetype i = 0; i < path.size(); ++i) {
    if (!isByteCode(path, i)) continue;
    out += QStringView(path).mid(run, i - run).toUtf8();
    out += char(path.at(i).unicode() - 0xDC00);
    run = i + 1;
  }
  if (run == 0) return path.toUtf8();
  out += QStringView(path).mid(run).toUtf8();
  return out;
}

QString decode(const QByteArray& bytes) {
  QStringDecoder strict(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = strict.decode(bytes);
  // Valid UTF-8, the usual case, decodes in one pass; the byte walk below runs only for names with
  // stray bytes.
  if (!strict.hasError()) return text;
  text.clear();
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
  const qsizetype n = bytes.size();
  qsizetype run = 0;
  for (qsizetype i = 0; i < n;) {
    if (const int len = validSequence(p + i, n - i)) {
      i += len;
      continue;
    }
    text += QString::fromUtf8(bytes.constData() + run, i - run);
    text += QChar(char16_t(0xDC00 + p[i]));
    // Example: "a\xFFb" gives "a", then U+DCFF, then "b"; encode turns U+DCFF back into 0xFF.
    run = ++i;
  }
  text += QString::fromUtf8(bytes.constData() + run, n - run);
  return text;
}

QString shown(const QString& path) {
  QString out = path;
  for (qsizetype i = 0; i < out.size(); ++i)
    if (isByteCode(path, i)) out[i] = QChar::ReplacementCharacter;
  return out;
}

}  // namespace NativeName
