#pragma once
#include <QString>
#include <cstdint>

// Decimal size texts (1 KB = 1000 bytes), formatted the same under every locale.
namespace SizeText {
// "%.0f byte" up to 999, then KB, MB, GB with two decimals; the quotient passes through float.
QString upToGB(uint64_t n);
// As upToGB for signed counts (999 and less, negatives too, in bytes), then GB and TB.
QString upToTB(int64_t n);
// KB from 0 (0.00 KB, 500 bytes → 0.50 KB), then MB and GB; computed in single precision.
QString kilobytesFirst(uint64_t n);
// Reads "<number> <unit>" back: KB/MB/GB/TB in single precision, "byte" as the count itself.
// number is taken from the text less its last `cut` characters, as the two parsers differ there.
uint64_t parseSingle(const QString& text);  // product in single precision
uint64_t parseDouble(const QString& text);  // product in double precision of the float number
// The leading number of a text the way a lenient reader takes it: blanks skipped, 0 for none.
float leadingFloat(const QString& text);
}  // namespace SizeText
