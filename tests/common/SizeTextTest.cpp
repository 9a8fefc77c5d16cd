/*
 * Checks two families of byte-count formatters and parsers, PublicUtilities and CommUti, against
 * fixed tables. It also checks that a formatted byte count parses back to itself, and that a
 * decimal-comma locale changes neither the text nor the number read.
 */
#include "CommUti.h"
#include "PublicUtilities.h"
#include "SizeText.h"

#include <gtest/gtest.h>
#include <clocale>

TEST(SizeText, VariantsFormatTheirRanges) {
  struct Case {
    uint64_t n;
    // PublicUtilities text: counts below 1000 stay in bytes, and larger ones stop at GB, so 5e12
    // reads "5000.00 GB".
    const char* upToGB;
    // CommUti text: KB even for small counts, so 500 reads "0.50 KB" and 999 rounds up to "1.00
    // KB".
    const char* kbFirst;
  } cases[] = {
      {0, "0 byte", "0.00 KB"},
      {500, "500 byte", "0.50 KB"},
      {999, "999 byte", "1.00 KB"},
      {1000, "1.00 KB", "1.00 KB"},
      {999999, "1000.00 KB", "1000.00 KB"},
      {2500000, "2.50 MB", "2.50 MB"},
      {1000000000ULL, "1.00 GB", "1.00 GB"},
      {5000000000000ULL, "5000.00 GB", "5000.00 GB"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PublicUtilities::convertVolSpace(c.n).toStdString(), c.upToGB) << c.n;
    EXPECT_EQ(CommUti::convertVolSpace(c.n).toStdString(), c.kbFirst) << c.n;
  }
}

TEST(SizeText, SignedVariantReachesTerabytes) {
  struct Case {
    int64_t n;
    const char* text;
  } cases[] = {
      {-5, "-5 byte"},          {999, "999 byte"},
      {999999999999LL, "1000.00 GB"}, {1000000000000LL, "1.00 TB"},
      {2500000000000LL, "2.50 TB"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PublicUtilities::longlongDiskSize(c.n).toStdString(), c.text) << c.n;
    EXPECT_EQ(CommUti::longlongConvertVolSpace(c.n).toStdString(), c.text) << c.n;
  }
}

TEST(SizeText, ParsersReadTextsBack) {
  struct Case {
    const char* text;
    uint64_t single;  // PublicUtilities
    uint64_t dbl;     // CommUti
  } cases[] = {
      {"", 0, 0},
      {"1.50 MB", 1500000, 1500000},
      {"2.00 GB", 2000000000ULL, 2000000000ULL},
      {"0.00 KB", 0, 0},
      {"0.50 KB", 500, 500},
      {"12 byte", 12, 12},  // a byte-sized text is its own count
      {"999 byte", 999, 999},
      {"1.00 TB", 999999995904ULL, 999999995904ULL},
      {"garbage", 0, 0},
      {"-3.00 MB", 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PublicUtilities::volSpaceFromString(c.text), c.single) << c.text;
    EXPECT_EQ(CommUti::volSpaceFromString(c.text), c.dbl) << c.text;
  }
}

TEST(SizeText, EveryFormattedByteCountParsesBack) {
  for (uint64_t n : {0ULL, 1ULL, 7ULL, 123ULL, 999ULL}) {
    // The second check has CommUti parse text written by PublicUtilities, so the two families must
    // agree on the byte form.
    EXPECT_EQ(PublicUtilities::volSpaceFromString(PublicUtilities::convertVolSpace(n)), n);
    EXPECT_EQ(CommUti::volSpaceFromString(PublicUtilities::longlongDiskSize(int64_t(n))), n);
  }
}

TEST(SizeText, SameUnderADecimalCommaLocale) {
  const char* previous = std::setlocale(LC_NUMERIC, nullptr);
  // The locale name is copied at once, because the next setlocale call may overwrite the text it
  // points at.
  const std::string saved = previous ? previous : "C";
  // Any installed locale with a decimal comma will do; the check is meaningful only with one.
  bool switched = false;
  for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8", "de_DE", "ru_RU.UTF-8"})
    if (std::setlocale(LC_NUMERIC, name)) {
      switched = true;
      break;
    }
  // Both checks run even when no locale switched, so they always test the "C" locale at least.
  EXPECT_EQ(PublicUtilities::convertVolSpace(1500000).toStdString(), "1.50 MB");
  EXPECT_EQ(PublicUtilities::volSpaceFromString("1.50 MB"), 1500000u);
  // The locale is restored before any skip, so later tests in the process start from the saved
  // one.
  std::setlocale(LC_NUMERIC, saved.c_str());
  if (!switched) GTEST_SKIP() << "no decimal-comma locale installed";
}
