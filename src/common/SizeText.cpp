/*
 * Turns byte counts into decimal size texts and reads such texts back. Formatting picks the
 * largest unit that keeps the value under 1000 and rounds the quotient through float before
 * printf-style formatting, so the text does not depend on the locale. Parsing finds the unit from
 * the end of the text, reads the leading number with leadingFloat and scales it, and toCount
 * clamps the result into uint64_t.
 */
#include "SizeText.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace {

QString fmt(const char* format, double v) { return QString::asprintf(format, v); }

template <typename T>
uint64_t toCount(T v) {
  // Zero, negatives and NaN all fail v > 0, so each gives 0. Values at or above the uint64_t
  // range, infinity included, clamp to its maximum.
  if (!(v > 0)) return 0;  // negatives and NaN
  if (v >= T(18446744073709551615.0)) return std::numeric_limits<uint64_t>::max();
  return uint64_t(v);
}

enum class Unit { None, Byte, KB, MB, GB, TB };

Unit unitOf(const QString& t) {
  if (t.endsWith(QLatin1String("byte"))) return Unit::Byte;
  if (t.endsWith(QLatin1String("KB"))) return Unit::KB;
  if (t.endsWith(QLatin1String("MB"))) return Unit::MB;
  if (t.endsWith(QLatin1String("GB"))) return Unit::GB;
  if (t.endsWith(QLatin1String("TB"))) return Unit::TB;
  return Unit::None;
}

// float(10^12), which is what the terabyte factor is once it has gone through single precision.
constexpr float kTeraF = 999999995904.0f;

}  // namespace

namespace SizeText {

QString upToGB(uint64_t n) {
  if (n < 1000) return fmt("%.0f byte", double(n));
  if (n < 1000000) return fmt("%0.2f KB", double(float(double(n) / 1e3)));
  if (n < 1000000000) return fmt("%0.2f MB", double(float(double(n) / 1e6)));
  return fmt("%0.2f GB", double(float(double(n) / 1e9)));
}

QString upToTB(int64_t n) {
  if (n < 1000) return fmt("%.0f byte", double(n));
  if (n < 1000000) return fmt("%0.2f KB", double(float(double(n) / 1e3)));
  if (n < 1000000000) return fmt("%0.2f MB", double(float(double(n) / 1e6)));
  if (n < 1000000000000LL) return fmt("%0.2f GB", double(float(double(n) / 1e9)));
  return fmt("%0.2f TB", double(float(double(n) / 1e12)));
}

QString kilobytesFirst(uint64_t n) {
  if (n == 0) return fmt("%0.2f KB", 0.0);
  // Counts above 2^24 are no longer exact in float, so the count itself is rounded before
  // dividing. For example, 500 gives 0.5 and so "0.50 KB".
  const float f = float(n);
  if (n < 1000000) return fmt("%0.2f KB", double(f / 1000.0f));
  if (n < 1000000000) return fmt("%0.2f MB", double(f / 1000000.0f));
  return fmt("%0.2f GB", double(f / 1000000000.0f));
}

float leadingFloat(const QString& text) {
  const QByteArray s = text.toLatin1();
  const char* p = s.constData();
  const char* end = p + s.size();
  while (p < end && (*p == ' ' || *p == '\t' || *p == '\n')) ++p;
  // from_chars neither skips blanks nor takes a leading plus sign, so both are dropped here. Its
  // parse is locale-independent, and an out-of-range or missing number gives 0.
  if (p < end && *p == '+') ++p;
  float v = 0;
  const auto r = std::from_chars(p, end, v, std::chars_format::general);
  if (r.ec != std::errc() || std::isnan(v)) return 0;
  return v;
}

uint64_t parseSingle(const QString& text) {
  if (text.isEmpty()) return 0;
  const Unit u = unitOf(text);
  if (u == Unit::Byte) return toCount(leadingFloat(text));
  // Two characters are cut for the unit, so "1.50 KB" reads "1.50 " and gives 1.5 × 1000 = 1500.
  // The float product is truncated toward zero by toCount.
  const float num = leadingFloat(text.left(text.size() - 2));
  switch (u) {
    case Unit::KB: return num > 0 ? toCount(num * 1000.0f) : toCount(num);
    case Unit::MB: return toCount(num * 1000000.0f);
    case Unit::GB: return toCount(num * 1000000000.0f);
    case Unit::TB: return toCount(num * kTeraF);
    default: return 0;
  }
}

uint64_t parseDouble(const QString& text) {
  if (text.isEmpty()) return 0;
  const Unit u = unitOf(text);
  if (u == Unit::Byte) return toCount(double(leadingFloat(text)));
  // Three characters are cut here, the blank with the unit, so "1.50 KB" reads "1.50". A zero or
  // unreadable number returns 0 before any scaling.
  const float num = leadingFloat(text.left(text.size() - 3));
  if (num == 0) return 0;
  const double d = double(num);
  switch (u) {
    case Unit::KB: return num > 0 ? toCount(d * 1000.0) : 0;
    case Unit::MB: return toCount(d * 1e6);
    case Unit::GB: return toCount(d * 1e9);
    case Unit::TB: return toCount(d * double(kTeraF));
    default: return 0;
  }
}

}  // namespace SizeText
