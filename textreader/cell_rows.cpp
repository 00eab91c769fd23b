#include "textreader/cell_rows.h"

#include <algorithm>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define BM14_CELL_ROWS_X86 1
#endif

namespace bm14b {

namespace {

constexpr int kColumns = 80;

bool VectorisedAllowed = true;

void PlainRow(const archive::TextLine& line, const uint8_t* attributes, uint8_t* out) {
    const int length = std::min<int>(line.text.length, kColumns);
    for (int column = 0; column < kColumns; ++column) {
        const uint8_t c = column < length ? uint8_t(line.text.chars[column]) : uint8_t(' ');
        out[2 * column] = c;
        out[2 * column + 1] = attributes[c];
    }
}

#ifdef BM14_CELL_ROWS_X86

// Byte lookups of 128 entries a step (vpermi2b), so a row's 80 attributes
// come from the whole 256-byte table in a few instructions; the characters
// are read 64 at a time from columns 0..63 and 16..79 (a line's 80 bytes are
// always there), those past its length taken as blanks.
#define BM14_VBMI __attribute__((target("avx512f,avx512bw,avx512vbmi,bmi2")))

struct VbmiTables {
    __m512i low0, low1, high0, high1, blanks, spread;
};

// 64 cells from 64 characters at `text`, those from `length` on blanks. The
// characters' quadwords go in the order 0 4 1 5 2 6 3 7, so that unpacking
// each 128-bit lane's low and high halves with the attributes gives cells
// 0..31 and 32..63 in order.
BM14_VBMI inline void VbmiChunk(const VbmiTables& t, const char* text, int length, uint8_t* cells) {
    // Without branches: lengths vary from row to row past any prediction.
    const __mmask64 present = _bzhi_u64(~0ull, unsigned(std::max(length, 0)));
    const __m512i chars = _mm512_maskz_permutexvar_epi64(0xFF, t.spread, _mm512_mask_loadu_epi8(t.blanks, present, text));
    const __m512i low = _mm512_permutex2var_epi8(t.low0, chars, t.low1);
    const __m512i high = _mm512_permutex2var_epi8(t.high0, chars, t.high1);
    const __m512i attributes = _mm512_mask_blend_epi8(_mm512_movepi8_mask(chars), low, high);
    _mm512_storeu_si512(cells, _mm512_unpacklo_epi8(chars, attributes));
    _mm512_storeu_si512(cells + 64, _mm512_unpackhi_epi8(chars, attributes));
}

BM14_VBMI void VbmiRows(const archive::TextLine* const* lines, int count, const uint8_t* attributes, uint8_t* out) {
    const VbmiTables t{_mm512_loadu_si512(attributes),       _mm512_loadu_si512(attributes + 64),
                       _mm512_loadu_si512(attributes + 128), _mm512_loadu_si512(attributes + 192),
                       _mm512_set1_epi8(' '),                _mm512_set_epi64(7, 3, 6, 2, 5, 1, 4, 0)};
    for (int row = 0; row < count; ++row, out += 2 * kColumns) {
        const archive::TextLine& line = *lines[row];
        const int length = std::min<int>(line.text.length, kColumns);
        VbmiChunk(t, line.text.chars, length, out);
        VbmiChunk(t, line.text.chars + 16, length - 16, out + 32);
    }
}

bool HasVbmi() {
    static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                            __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("bmi2");
    return has;
}

#endif

}  // namespace

void MakeCellRowsPlain(const archive::TextLine* const* lines, int count, const uint8_t* attributes, uint8_t* out) {
    for (int row = 0; row < count; ++row) PlainRow(*lines[row], attributes, out + 2 * kColumns * row);
}

bool CellRowsVectorised() {
#ifdef BM14_CELL_ROWS_X86
    return VectorisedAllowed && HasVbmi();
#else
    return false;
#endif
}

void AllowVectorisedCellRows(bool allowed) { VectorisedAllowed = allowed; }

void MakeCellRows(const archive::TextLine* const* lines, int count, const uint8_t* attributes, uint8_t* out) {
#ifdef BM14_CELL_ROWS_X86
    if (CellRowsVectorised()) return VbmiRows(lines, count, attributes, out);
#endif
    MakeCellRowsPlain(lines, count, attributes, out);
}

}  // namespace bm14b
