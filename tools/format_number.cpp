// format_number: printf's %.17g, the text std::to_chars gives with the
// general format and precision 17, in a fraction of its time.
//
// Method: a normal x = m 2^q (m < 2^53) scaled to 17 digits, V = x 10^k with
// k = 16 - floor(log10 x), is m times a 128-bit truncation T of 10^k 2^-s,
// shifted: a 181-bit product, exact but for T's relative error below
// 2^-126, so V < 10^17 is known to within 2^-69 from below. That decides
// the rounding to an integer (half to even) unless V's fraction lies within
// 2^-63 of one half: there, at the edges of the 17-digit range, and for
// zeros, subnormals and infinities, std::to_chars decides. Rounding next to
// an integer needs no such care: both sides round to it. The table is
// built on the first call (about 70 us).
//
// T for k from -293 to 325 comes from exact integers: the top 128 bits of
// 10^k, and of floor(2^W / 10^j) by repeated exact division by 10 (the floor
// of a floor is the floor of the whole quotient); both truncated.
#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>

#include "calling.hpp"

namespace ext_tuq::tool {

namespace {

char *library_format(char *buf, double value) {
    return std::to_chars(buf, buf + 32, value, std::chars_format::general, 17).ptr;
}

// The words of text below are laid out for a little-endian machine.
#if defined(__SIZEOF_INT128__) && defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
#define EXT_TUQ_FAST_FORMAT 1

__extension__ typedef unsigned __int128 u128;  // GCC and Clang on 64-bit targets

constexpr int kMinK = -293, kMaxK = 325;

struct Power {
    std::uint64_t hi, lo;  // T = hi 2^64 + lo, 2^127 <= T < 2^128
    int s;                 // 10^k = T 2^s (1 + d), -2^-126 < d <= 0
};

// A little-endian multiword integer, as large as 2^1344.
struct Big {
    static constexpr int kWords = 21;
    std::uint64_t w[kWords] = {};

    int bits() const {
        for (int i = kWords - 1; i >= 0; --i)
            if (w[i]) return 64 * i + 64 - std::countl_zero(w[i]);
        return 0;
    }
    // Bit b (0 beyond the top).
    std::uint64_t bit(int b) const {
        return b < 0 ? 0 : (w[b / 64] >> (b % 64)) & 1;
    }
    // The 128 bits from bit `top` down, truncated.
    void top128(int top, std::uint64_t &hi, std::uint64_t &lo) const {
        hi = lo = 0;
        for (int b = top; b > top - 64; --b) hi = (hi << 1) | bit(b);
        for (int b = top - 64; b > top - 128; --b) lo = (lo << 1) | bit(b);
    }
    void times10() {
        u128 carry = 0;
        for (std::uint64_t &x : w) {
            const u128 p = static_cast<u128>(x) * 10 + carry;
            x = static_cast<std::uint64_t>(p);
            carry = p >> 64;
        }
    }
    void over10() {
        u128 rest = 0;
        for (int i = kWords - 1; i >= 0; --i) {
            const u128 cur = (rest << 64) | w[i];
            w[i] = static_cast<std::uint64_t>(cur / 10);
            rest = cur % 10;
        }
    }
};

struct Powers {
    std::array<Power, kMaxK - kMinK + 1> p;
    Powers() {
        Big up;  // 10^k
        up.w[0] = 1;
        for (int k = 0; k <= kMaxK; ++k) {
            const int n = up.bits();
            Power &e = p[static_cast<std::size_t>(k - kMinK)];
            up.top128(n - 1, e.hi, e.lo);
            e.s = n - 128;
            up.times10();
        }
        constexpr int kW = 64 * Big::kWords - 1;  // floor(2^W / 10^j)
        Big down;
        down.w[Big::kWords - 1] = std::uint64_t{1} << 63;
        for (int j = 1; j <= -kMinK; ++j) {
            down.over10();
            const int n = down.bits();
            Power &e = p[static_cast<std::size_t>(-j - kMinK)];
            down.top128(n - 1, e.hi, e.lo);
            e.s = n - 128 - kW;
        }
    }
};

const Powers &powers() {
    static const Powers table;
    return table;
}

constexpr std::uint64_t kLow = 10000000000000000ULL;  // 10^16
constexpr std::uint64_t kHigh = 10 * kLow;            // 10^17

// V = m 2^q 10^k as its integer part and the top 64 bits of its fraction;
// false where the shift falls outside what this covers.
bool scaled(std::uint64_t m, int q, int k, std::uint64_t &whole, std::uint64_t &frac) {
    const Power &t = powers().p[static_cast<std::size_t>(k - kMinK)];
    const u128 low = static_cast<u128>(m) * t.lo, high = static_cast<u128>(m) * t.hi;
    const u128 mid = (low >> 64) + static_cast<std::uint64_t>(high);
    const std::uint64_t w0 = static_cast<std::uint64_t>(low), w1 = static_cast<std::uint64_t>(mid);
    const std::uint64_t w2 = static_cast<std::uint64_t>(high >> 64) + static_cast<std::uint64_t>(mid >> 64);
    const int shift = -(q + t.s);  // V = P 2^-shift, P = w2 w1 w0
    if (shift < 65 || shift > 127) return false;
    const int r = shift - 64;  // 1 to 63
    whole = (w2 << (64 - r)) | (w1 >> r);
    if (w2 >> r) return false;  // V at or above 2^64
    frac = (w1 << (64 - r)) | (w0 >> r);
    return true;
}

// Two digits at a time.
constexpr char kPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Eight digits of n < 10^8 as the bytes of a word, the first digit lowest
// (as they lie in memory on a little-endian machine).
std::uint64_t digits8(std::uint32_t n) {
    const std::uint32_t hi = n / 10000, lo = n % 10000;
    auto pair = [](std::uint32_t v) {
        std::uint16_t two;
        std::memcpy(&two, kPairs + 2 * v, 2);
        return std::uint64_t{two};
    };
    return pair(hi / 100) | pair(hi % 100) << 16 | pair(lo / 100) << 32 | pair(lo % 100) << 48;
}

void store(char *p, std::uint64_t w) { std::memcpy(p, &w, 8); }

#endif

}  // namespace

// NaN is "nan" whatever its sign and payload, on every platform.
char *format_number(char *buf, double value) {
    if (value != value) return std::memcpy(buf, "nan", 3), buf + 3;
#if defined(EXT_TUQ_FAST_FORMAT)
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
    const int biased = static_cast<int>((bits >> 52) & 0x7ff);
    if (biased == 0 || biased == 0x7ff) return library_format(buf, value);
    const std::uint64_t m = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
    const int q = biased - 1075;
    // floor(log10 x) is floor(e2 log10 2) or one more, e2 = q + 52; the
    // shift gives floor(e2 log10 2) exactly for |e2| <= 1650.
    const int e2 = q + 52;
    int k = 16 - ((e2 * 78913) >> 18);
    std::uint64_t whole = 0, frac = 0;
    if (!scaled(m, q, k, whole, frac)) return library_format(buf, value);
    if (whole >= kHigh) {
        --k;
        if (!scaled(m, q, k, whole, frac)) return library_format(buf, value);
    }
    // At the edges of the range the exponent itself is in doubt.
    if (whole < kLow || whole >= kHigh) return library_format(buf, value);
    constexpr std::uint64_t kHalf = std::uint64_t{1} << 63;
    if (frac >= kHalf - 1 && frac <= kHalf) return library_format(buf, value);
    std::uint64_t n = whole + (frac > kHalf ? 1 : 0);
    int x = 16 - k;  // the exponent of the E style
    if (n == kHigh) n = kLow, ++x;

    // The text is put together in registers from the digits as words (a
    // read of bytes just stored would wait for them) and stored as words:
    // byte 0 the first digit d0, then w1 (digits 1 to 8), w2 (9 to 16).
    const std::uint64_t top = n / 100000000;
    const std::uint64_t d0 = '0' + top / 100000000;
    const std::uint64_t w1 = digits8(static_cast<std::uint32_t>(top % 100000000));
    const std::uint64_t w2 = digits8(static_cast<std::uint32_t>(n % 100000000));
    constexpr std::uint64_t kZeros = 0x3030303030303030ULL;
    // The last digit kept: trailing zeros go.
    int last = 0;
    if (w2 != kZeros) last = 9 + (63 - std::countl_zero(w2 ^ kZeros)) / 8;
    else if (w1 != kZeros) last = 1 + (63 - std::countl_zero(w1 ^ kZeros)) / 8;
    *buf = '-';
    char *p = buf + (bits >> 63);
    // The 17 digits as bytes 0-7, 8-15 and 16 of a stream.
    const std::uint64_t a = d0 | w1 << 8, b = w1 >> 56 | w2 << 8, c = w2 >> 56;
    if (x >= 0 && x < 17) {
        // Digits 0 to x, a point, then the rest one byte on: each word of
        // the text from the stream and the stream shifted by a byte.
        const std::uint64_t s[3] = {a, b, c}, t[3] = {a << 8, b << 8 | a >> 56, c << 8 | b >> 56};
        for (int j = 0; j < 3; ++j) {
            const int kept = std::min(std::max(x + 1 - 8 * j, 0), 8);  // bytes of the stream
            const std::uint64_t keep = kept == 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * kept)) - 1;
            const int at = x + 1 - 8 * j;  // the point's byte in this word
            const bool here = at >= 0 && at < 8;
            const std::uint64_t dot = here ? std::uint64_t{0xff} << (8 * at) : 0;
            const std::uint64_t point = here ? std::uint64_t{'.'} << (8 * at) : 0;
            store(p + 8 * j, (s[j] & keep) | point | (t[j] & ~(keep | dot)));
        }
        return p + (last > x ? last + 2 : x + 1);
    }
    if (x < 0 && x >= -4) {
        // "0.", -x - 1 zeros, the digits: the stream 1 - x bytes on.
        const int shift = 8 * (1 - x);
        const std::uint64_t prefix = 0x303030302e30ULL & ((std::uint64_t{1} << shift) - 1);
        store(p, prefix | a << shift);
        store(p + 8, b << shift | a >> (64 - shift));
        store(p + 16, c << shift | b >> (64 - shift));
        return p + 2 - x + last;
    }
    // d0, a point, digits 1 to last, then e, the sign and two or three digits.
    store(p, d0 | std::uint64_t{'.'} << 8 | w1 << 16);
    store(p + 8, w1 >> 48 | w2 << 16);
    store(p + 16, w2 >> 48);
    p += last > 0 ? last + 2 : 1;
    const int ax = x < 0 ? -x : x;
    p[0] = 'e';
    p[1] = x < 0 ? '-' : '+';
    p[2] = static_cast<char>('0' + ax / 100);
    p += 2 + (ax >= 100);
    std::memcpy(p, kPairs + 2 * (ax % 100), 2);
    return p + 2;
#else
    return library_format(buf, value);
#endif
}

}  // namespace ext_tuq::tool
