#include "textscan.h"

#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define VELTIKA_TEXTSCAN_X86 1
#endif

#ifdef VELTIKA_TEXTSCAN_X86
namespace {

// A place is a candidate when both the needle's first and last units are where they would
// be; only candidates compare the units between. In the search's texts (Russian words,
// needles of a few letters) that leaves few places to compare.

// Whether the middle of the needle (its units 1 .. m-2) is at `at`.
bool MiddleAt(const char16_t *at, const char16_t *needle, qsizetype m)
{
    return std::memcmp(at + 1, needle + 1, size_t(m - 2) * sizeof(char16_t)) == 0;
}

// Places from..last one at a time.
bool ScanPlaces(const char16_t *s, qsizetype from, qsizetype last, const char16_t *needle, qsizetype m)
{
    for (qsizetype i = from; i <= last; ++i)
        if (s[i] == needle[0] && s[i + m - 1] == needle[m - 1] && MiddleAt(s + i, needle, m))
            return true;
    return false;
}

// The candidates of a byte mask from movemask: two bits per UTF-16 unit, both set or not.
bool CheckCandidates(unsigned mask, const char16_t *block, const char16_t *needle, qsizetype m)
{
    while (mask) {
        const int bit = __builtin_ctz(mask);
        if (MiddleAt(block + bit / 2, needle, m))
            return true;
        mask &= mask - 1; // the place's two bits
        mask &= mask - 1;
    }
    return false;
}

// Places 0..last in blocks of 8 (16 with AVX2); the last block is moved back to end at
// `last` (places seen twice do no harm), so every load stays inside the text: a block's
// last place is at most `last`, and its last unit at most last + m - 1. Texts with fewer
// places than a block are scanned one place at a time.
bool ContainsSse2(const char16_t *s, qsizetype last, const char16_t *needle, qsizetype m)
{
    if (last + 1 < 8)
        return ScanPlaces(s, 0, last, needle, m);
    const __m128i first = _mm_set1_epi16(short(needle[0]));
    const __m128i lastUnit = _mm_set1_epi16(short(needle[m - 1]));
    const auto found = [&](qsizetype i) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i + m - 1));
        const auto mask = unsigned(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi16(a, first), _mm_cmpeq_epi16(b, lastUnit))));
        return mask && CheckCandidates(mask, s + i, needle, m);
    };
    qsizetype i = 0;
    for (; i + 8 <= last + 1; i += 8)
        if (found(i))
            return true;
    return i <= last && found(last + 1 - 8);
}

__attribute__((target("avx2"))) bool ContainsAvx2(const char16_t *s, qsizetype last, const char16_t *needle,
                                                  qsizetype m)
{
    const __m256i first = _mm256_set1_epi16(short(needle[0]));
    const __m256i lastUnit = _mm256_set1_epi16(short(needle[m - 1]));
    const auto found = [&](qsizetype i) __attribute__((target("avx2"))) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(s + i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(s + i + m - 1));
        const auto mask =
            unsigned(_mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi16(a, first), _mm256_cmpeq_epi16(b, lastUnit))));
        return mask && CheckCandidates(mask, s + i, needle, m);
    };
    qsizetype i = 0;
    for (; i + 16 <= last + 1; i += 16)
        if (found(i))
            return true;
    return i <= last && found(last + 1 - 16);
}

bool HasAvx2()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

} // namespace
#endif

bool ContainsUnits(QStringView text, QStringView needle)
{
    const qsizetype m = needle.size();
    const qsizetype n = text.size();
    if (m > n)
        return false;
    if (m <= 1) // none, or one unit: Qt's own scan for one character is as wide
        return m == 0 || text.contains(needle.front());
#ifdef VELTIKA_TEXTSCAN_X86
    const char16_t *s = text.utf16();
    const char16_t *u = needle.utf16();
    const qsizetype last = n - m; // the last place the needle can begin
    if (last + 1 >= 16 && HasAvx2())
        return ContainsAvx2(s, last, u, m);
    return ContainsSse2(s, last, u, m);
#else
    return text.contains(needle);
#endif
}
