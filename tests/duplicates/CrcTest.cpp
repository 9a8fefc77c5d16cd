#include "TestTree.h"
#include "algorithm.h"
#include "crc.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

namespace {
uint64_t bitwise(const std::string& s, uint64_t reg) {
  for (unsigned char c : s) {
    reg ^= c;
    for (int b = 0; b < 8; ++b) reg = (reg & 1) ? (reg >> 1) ^ 0x95AC9329AC4BC9B5ULL : reg >> 1;
  }
  return reg;
}
}  // namespace

TEST(Crc, CheckValuesAndTable) {
  EXPECT_EQ(crc::crc64("123456789", 9), 0xCAA717168609F281ULL);
  EXPECT_EQ(crc::table()[128], 0x95AC9329AC4BC9B5ULL);
  EXPECT_EQ(crc::table()[1], 0x7AD870C830358979ULL);
  EXPECT_EQ(crc::crc64(nullptr, 5), 0u);
  EXPECT_EQ(crc::crc64Buffer(nullptr, 5, true, 7), 0u);
  EXPECT_EQ(crc::crc64("", 0), crc::kInitial);
  EXPECT_EQ(crc::crc64Buffer("", 0, false, 42), 42u);
}

// Every length and alignment around the folding path's steps gives the bit-by-bit value, and any
// split into chained blocks gives the value of the whole.
TEST(Crc, FastPathsAndChainingMatchBitwise) {
  const std::string data = randomBytes(20000, 3);
  for (size_t len : {0, 1, 15, 16, 63, 64, 127, 128, 129, 191, 255, 256, 1000, 1024, 4095, 19990}) {
    for (size_t off : {0, 1, 7}) {
      const std::string s = data.substr(off, len);
      ASSERT_EQ(crc::crc64Buffer(s.data(), s.size(), true, 0), bitwise(s, crc::kInitial)) << len << " " << off;
      for (size_t cut : {size_t(0), len / 3, len / 2, len}) {
        const uint64_t a = crc::crc64Buffer(s.data(), cut, true, 0);
        EXPECT_EQ(crc::crc64Buffer(s.data() + cut, len - cut, false, a), bitwise(s, crc::kInitial));
      }
    }
  }
}

// Whole-file values over files that span several read blocks equal one pass over their content.
TEST(Crc, WholeFileValuesSpanningBlocks) {
  TestTree t;
  algorithm alg;
  for (size_t size : {size_t(1), size_t(1024), size_t(4 << 20), size_t((4 << 20) + 1)}) {
    const std::string bytes = randomBytes(size, unsigned(size));
    t.write("f", bytes);
    fileAttrbItem item;
    item.filePathName = t.path("f");
    item.fileSize = size;
    ASSERT_TRUE(alg.getMD5(item));
    EXPECT_EQ(item.md5, crc::crc64Buffer(bytes.data(), bytes.size(), true, 0)) << size;
    ASSERT_TRUE(alg.getMD5_1K(item));
    EXPECT_EQ(item.md5_1k, crc::crc64(bytes.data(), uint32_t(std::min<size_t>(size, 1024))));
  }
  // A sparse file larger than 1 GiB: all zeros, so its value can be chained from a zero block.
  const int fd = ::open(t.path("big").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  const off_t bigSize = (off_t(1) << 30) + 1;
  ASSERT_EQ(::ftruncate(fd, bigSize), 0);
  ::close(fd);
  const std::string zeros(1 << 20, '\0');
  uint64_t expect = crc::kInitial;
  for (off_t done = 0; done < bigSize; done += off_t(zeros.size()))
    expect = crc::crc64Buffer(zeros.data(), size_t(std::min<off_t>(off_t(zeros.size()), bigSize - done)), false, expect);
  fileAttrbItem big;
  big.filePathName = t.path("big");
  big.fileSize = uint64_t(bigSize);
  ASSERT_TRUE(alg.getMD5(big));
  EXPECT_EQ(big.md5, expect);
  // Empty and missing files have no whole value.
  t.write("empty", "");
  fileAttrbItem empty;
  empty.filePathName = t.path("empty");
  EXPECT_FALSE(alg.getMD5(empty));
  fileAttrbItem missing;
  missing.filePathName = t.path("missing");
  missing.fileSize = 3;
  EXPECT_FALSE(alg.getMD5(missing));
  EXPECT_FALSE(alg.getMD5_1K(missing));
}
