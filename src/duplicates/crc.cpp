#include "crc.h"

#include <array>
#include <bit>
#include <cstring>

#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace {

constexpr uint64_t kReflectedPoly = 0x95AC9329AC4BC9B5ULL;

// Eight tables let the loop fold eight bytes per step (slicing by eight); table 0 is the plain
// byte-at-a-time table.
struct Tables {
  std::array<std::array<uint64_t, 256>, 8> t{};
  constexpr Tables() {
    for (uint64_t i = 0; i < 256; ++i) {
      uint64_t r = i;
      for (int b = 0; b < 8; ++b) r = (r & 1) ? (r >> 1) ^ kReflectedPoly : r >> 1;
      t[0][i] = r;
    }
    for (int k = 1; k < 8; ++k)
      for (int i = 0; i < 256; ++i) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
  }
};

constexpr Tables kTables;

uint64_t update(uint64_t reg, const unsigned char* p, size_t n) {
  const auto& t = kTables.t;
  while (n >= 8) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
    w ^= reg;
    reg = t[7][w & 0xFF] ^ t[6][(w >> 8) & 0xFF] ^ t[5][(w >> 16) & 0xFF] ^ t[4][(w >> 24) & 0xFF] ^
          t[3][(w >> 32) & 0xFF] ^ t[2][(w >> 40) & 0xFF] ^ t[1][(w >> 48) & 0xFF] ^ t[0][w >> 56];
    p += 8;
    n -= 8;
  }
  while (n--) reg = (reg >> 8) ^ t[0][(reg ^ *p++) & 0xFF];
  return reg;
}

#if defined(__x86_64__)
// Carry-less multiplication folds 64 bytes per step. In the reflected layout a 128-bit register holds
// the next 128 message bits with bit i at degree 127 - i; a product of two such 64-bit halves comes
// out multiplied once more by x, so every folding constant is x^(n-1) mod P for a shift by x^n. The
// last 16 bytes left in the register are run through the table, which gives the exact remainder.
struct FoldConstants {
  __m128i k512, k384, k256, k128;  // each: (x^(d+63) mod P, x^(d-1) mod P) for a fold by d bits
};

uint64_t reflect64(uint64_t v) {
  uint64_t r = 0;
  for (int i = 0; i < 64; ++i) r |= ((v >> i) & 1) << (63 - i);
  return r;
}

// x^n mod P, reflected.
uint64_t xPowModP(unsigned n) {
  constexpr uint64_t kPoly = 0xAD93D23594C935A9ULL;
  uint64_t r = 1;
  for (unsigned i = 0; i < n; ++i) r = (r >> 63) ? (r << 1) ^ kPoly : r << 1;
  return reflect64(r);
}

__m128i pair(unsigned bits) {
  return _mm_set_epi64x(static_cast<long long>(xPowModP(bits - 1)), static_cast<long long>(xPowModP(bits + 63)));
}

const FoldConstants& foldConstants() {
  static const FoldConstants k{pair(512), pair(384), pair(256), pair(128)};
  return k;
}

__attribute__((target("pclmul,sse4.1"))) inline __m128i fold(__m128i x, __m128i k, __m128i data) {
  // low half of x times the high-degree constant, high half times the other
  const __m128i hi = _mm_clmulepi64_si128(x, k, 0x00);
  const __m128i lo = _mm_clmulepi64_si128(x, k, 0x11);
  return _mm_xor_si128(_mm_xor_si128(hi, lo), data);
}

__attribute__((target("pclmul,sse4.1"))) uint64_t updateFolded(uint64_t reg, const unsigned char* p, size_t n) {
  const FoldConstants& k = foldConstants();
  auto load = [](const unsigned char* q) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(q)); };
  __m128i x0 = _mm_xor_si128(load(p), _mm_set_epi64x(0, static_cast<long long>(reg)));
  __m128i x1 = load(p + 16), x2 = load(p + 32), x3 = load(p + 48);
  p += 64;
  n -= 64;
  while (n >= 64) {
    x0 = fold(x0, k.k512, load(p));
    x1 = fold(x1, k.k512, load(p + 16));
    x2 = fold(x2, k.k512, load(p + 32));
    x3 = fold(x3, k.k512, load(p + 48));
    p += 64;
    n -= 64;
  }
  __m128i x = fold(x0, k.k384, fold(x1, k.k256, fold(x2, k.k128, x3)));
  while (n >= 16) {
    x = fold(x, k.k128, load(p));
    p += 16;
    n -= 16;
  }
  unsigned char last[16];
  _mm_storeu_si128(reinterpret_cast<__m128i*>(last), x);
  return update(update(0, last, 16), p, n);
}

// Asked of the processor itself when first needed: the compiler's feature check would link in a
// start-up routine that questions the processor in every process, before main, where each question
// can cost a trip out of a virtual machine.
bool hasCarrylessMultiply() {
  static const bool has = [] {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    return __get_cpuid(1, &eax, &ebx, &ecx, &edx) != 0 && (ecx & bit_PCLMUL) != 0 && (ecx & bit_SSE4_1) != 0;
  }();
  return has;
}
#endif

uint64_t updateAny(uint64_t reg, const unsigned char* p, size_t n) {
#if defined(__x86_64__)
  if (n >= 128 && hasCarrylessMultiply()) return updateFolded(reg, p, n);
#endif
  return update(reg, p, n);
}

}  // namespace

const uint64_t* crc::table() { return kTables.t[0].data(); }

uint64_t crc::crc64(const void* buffer, uint32_t bufferSize) {
  if (!buffer) return 0;
  return updateAny(kInitial, static_cast<const unsigned char*>(buffer), bufferSize);
}

uint64_t crc::crc64Buffer(const void* buffer, size_t buffSize, bool isHead, uint64_t previous) {
  if (!buffer) return 0;
  return updateAny(isHead ? kInitial : previous, static_cast<const unsigned char*>(buffer), buffSize);
}
