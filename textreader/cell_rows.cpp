#include "textreader/cell_rows.h"

#include <algorithm>
#include <cstring>

#include "textreader/colours.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define BM14_CELL_ROWS_X86 1
#endif

namespace bm14b {

namespace {

constexpr int kColumns = 80;
constexpr int kGroups = 16;

CellPath Cap = CellPath::Lookup;

uint8_t CharacterAt(const archive::TextLine& line, int length, int column) {
    return column < length ? uint8_t(line.text.chars[column]) : uint8_t(' ');
}

void PlainRow(const archive::TextLine& line, const uint8_t* attributes, uint8_t* out) {
    const int length = std::min<int>(line.text.length, kColumns);
    for (int column = 0; column < kColumns; ++column) {
        const uint8_t c = CharacterAt(line, length, column);
        out[2 * column] = c;
        out[2 * column + 1] = attributes[c];
    }
}

// ------------------------------------------------------------------ groups

// The groups every table starts from: 0 for code 0 (which the settings never
// change), then the settings' classes, the shades and blocks last.
constexpr int kClassGroups = 9;
int ClassGroup(uint8_t code) {
    if (code == 0) return 0;
    if (IsShadeOrBlock(code)) return 8;
    return 1 + int(ClassOf(code));
}

// The codes of each class group with the attribute most of them have (Boyer
// and Moore's vote, which finds it when it is more than half; any choice
// gives the right cells); the others in further groups, one per attribute,
// while there are groups left.
void Regroup(CellGroups& groups) {
    const uint8_t* a = groups.attributes;
    uint8_t candidate[kClassGroups] = {};
    int votes[kClassGroups] = {};
    for (int c = 0; c < 256; ++c) {
        const int g = ClassGroup(uint8_t(c));
        if (votes[g] == 0) candidate[g] = a[c], votes[g] = 1;
        else votes[g] += candidate[g] == a[c] ? 1 : -1;
    }
    std::memset(groups.attributeOf, 0, sizeof groups.attributeOf);
    std::memset(groups.member, 0, sizeof groups.member);
    std::memcpy(groups.attributeOf, candidate, kClassGroups);
    bool seen[kClassGroups] = {};
    int next = kClassGroups;
    groups.usable = true;
    for (int c = 0; c < 256; ++c) {
        int g = ClassGroup(uint8_t(c));
        if (a[c] != candidate[g]) {
            g = kClassGroups;
            while (g < next && groups.attributeOf[g] != a[c]) ++g;
            if (g == next) {
                if (next == kGroups) {
                    groups.usable = false;
                    g = 0;
                } else {
                    groups.attributeOf[next] = a[c];
                    groups.member[next++] = uint8_t(c);
                }
            }
        } else if (!seen[g]) {
            seen[g] = true;
            groups.member[g] = uint8_t(c);
        }
        groups.groupOf[c] = uint8_t(g);
    }
    ++groups.generation;
}

// ------------------------------------------------------------ vectorised

#ifdef BM14_CELL_ROWS_X86

// Byte lookups of 128 entries a step (vpermi2b), so a row's 80 attributes
// come from the whole 256-byte table in a few instructions; the characters
// are read 64 at a time from columns 0..63 of a row, and 16 at a time from
// columns 64..79 of four rows together (or 64 from 16..79 of a row: a line's
// 80 bytes are always there), those past its length taken as blanks.
#define BM14_VBMI __attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi,bmi2")))

struct VbmiTables {
    __m512i low0, low1, high0, high1, blanks, spread;
};

// The attributes of 64 characters: codes 0..127 and 128..255 looked up
// apart, chosen by the top bit.
BM14_VBMI inline __m512i VbmiAttributes(const VbmiTables& t, __m512i chars) {
    const __m512i low = _mm512_permutex2var_epi8(t.low0, chars, t.low1);
    const __m512i high = _mm512_permutex2var_epi8(t.high0, chars, t.high1);
    return _mm512_mask_blend_epi8(_mm512_movepi8_mask(chars), low, high);
}

// 64 cells from 64 characters at `text`, those from `length` on blanks. The
// characters' quadwords go in the order 0 4 1 5 2 6 3 7, so that unpacking
// each 128-bit lane's low and high halves with the attributes gives cells
// 0..31 and 32..63 in order.
BM14_VBMI inline void VbmiChunk(const VbmiTables& t, const char* text, int length, uint8_t* cells) {
    // Without branches: lengths vary from row to row past any prediction.
    const __mmask64 present = _bzhi_u64(~0ull, unsigned(std::max(length, 0)));
    // (The zero-masking permute: GCC 12 warns of the other's undefined source.)
    const __m512i chars =
        _mm512_maskz_permutexvar_epi64(0xFF, t.spread, _mm512_mask_loadu_epi8(t.blanks, present, text));
    const __m512i attributes = VbmiAttributes(t, chars);
    _mm512_storeu_si512(cells, _mm512_unpacklo_epi8(chars, attributes));
    _mm512_storeu_si512(cells + 64, _mm512_unpackhi_epi8(chars, attributes));
}

// Columns 64..79 of four rows, one row to a 128-bit lane.
BM14_VBMI inline void VbmiTails(const VbmiTables& t, const archive::TextLine* const* lines, uint8_t* out) {
    const __m128i blanks = _mm_set1_epi8(' ');
    __m128i tail[4];
    for (int k = 0; k < 4; ++k) {
        const int length = std::min<int>(lines[k]->text.length, kColumns) - 64;
        const __mmask16 present = __mmask16(_bzhi_u32(0xFFFF, unsigned(std::max(length, 0))));
        tail[k] = _mm_mask_loadu_epi8(blanks, present, lines[k]->text.chars + 64);
    }
    __m512i chars = _mm512_castsi128_si512(tail[0]);
    chars = _mm512_inserti32x4(chars, tail[1], 1);
    chars = _mm512_inserti32x4(chars, tail[2], 2);
    chars = _mm512_inserti32x4(chars, tail[3], 3);
    const __m512i attributes = VbmiAttributes(t, chars);
    const __m512i low = _mm512_unpacklo_epi8(chars, attributes), high = _mm512_unpackhi_epi8(chars, attributes);
    // Row k's 32 bytes: lane k of the low half, then lane k of the high one.
    const __m512i first = _mm512_permutex2var_epi64(low, _mm512_set_epi64(11, 10, 3, 2, 9, 8, 1, 0), high);
    const __m512i second = _mm512_permutex2var_epi64(low, _mm512_set_epi64(15, 14, 7, 6, 13, 12, 5, 4), high);
    // (The zero-masking forms: GCC 12 warns of the others' undefined source.)
    uint8_t* cells = out + 128;
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(cells), _mm512_maskz_extracti64x4_epi64(0xF, first, 0));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(cells + 160), _mm512_maskz_extracti64x4_epi64(0xF, first, 1));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(cells + 320), _mm512_maskz_extracti64x4_epi64(0xF, second, 0));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(cells + 480), _mm512_maskz_extracti64x4_epi64(0xF, second, 1));
}

BM14_VBMI void VbmiRows(const archive::TextLine* const* lines, int count, const uint8_t* attributes, uint8_t* out) {
    const VbmiTables t{_mm512_loadu_si512(attributes),       _mm512_loadu_si512(attributes + 64),
                       _mm512_loadu_si512(attributes + 128), _mm512_loadu_si512(attributes + 192),
                       _mm512_set1_epi8(' '),                _mm512_set_epi64(7, 3, 6, 2, 5, 1, 4, 0)};
    int row = 0;
    for (; row + 4 <= count; row += 4, out += 4 * 2 * kColumns) {
        for (int k = 0; k < 4; ++k) {
            const archive::TextLine& line = *lines[row + k];
            VbmiChunk(t, line.text.chars, std::min<int>(line.text.length, kColumns), out + k * 2 * kColumns);
        }
        VbmiTails(t, lines + row, out);
    }
    for (; row < count; ++row, out += 2 * kColumns) {
        const archive::TextLine& line = *lines[row];
        const int length = std::min<int>(line.text.length, kColumns);
        VbmiChunk(t, line.text.chars, length, out);
        VbmiChunk(t, line.text.chars + 16, length - 16, out + 32);
    }
}

bool HasVbmi() {
    static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                            __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi") &&
                            __builtin_cpu_supports("bmi2");
    return has;
}

// A 16-byte shuffle by each cell's group gives its attribute; the
// characters, 32 a step at columns 0 and 32 and 16 at 64, those past the
// line's length replaced by blanks, interleaved with them by unpacking.
#define BM14_AVX2 __attribute__((target("avx2")))

BM14_AVX2 inline void Avx2Chunk(const char* text, const uint8_t* rowGroups, __m256i keep, __m256i lookup,
                                uint8_t* cells) {
    const __m256i loaded = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text));
    const __m256i chars = _mm256_blendv_epi8(_mm256_set1_epi8(' '), loaded, keep);
    const __m256i attributes =
        _mm256_shuffle_epi8(lookup, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rowGroups)));
    // Per 128-bit lane: cells 0..7 and 16..23 low, 8..15 and 24..31 high.
    const __m256i low = _mm256_unpacklo_epi8(chars, attributes), high = _mm256_unpackhi_epi8(chars, attributes);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(cells), _mm256_permute2x128_si256(low, high, 0x20));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(cells + 32), _mm256_permute2x128_si256(low, high, 0x31));
}

BM14_AVX2 void Avx2Rows(const archive::TextLine* const* lines, const uint8_t* const* rowGroups, int count,
                        const uint8_t* attributeOf, uint8_t* const* outs) {
    const __m256i lookup =
        _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(attributeOf)));
    alignas(32) uint8_t numbers[32];
    for (int i = 0; i < 32; ++i) numbers[i] = uint8_t(i);
    const __m256i columns = _mm256_load_si256(reinterpret_cast<const __m256i*>(numbers));
    for (int row = 0; row < count; ++row) {
        const archive::TextLine& line = *lines[row];
        uint8_t* out = outs[row];
        const __m256i length = _mm256_set1_epi8(char(std::min<int>(line.text.length, kColumns)));
        // Columns are below 80 and lengths at most 80: signed compares hold.
        const __m256i keep0 = _mm256_cmpgt_epi8(length, columns);
        const __m256i keep32 = _mm256_cmpgt_epi8(length, _mm256_add_epi8(columns, _mm256_set1_epi8(32)));
        Avx2Chunk(line.text.chars, rowGroups[row], keep0, lookup, out);
        Avx2Chunk(line.text.chars + 32, rowGroups[row] + 32, keep32, lookup, out + 64);
        // Columns 64..79 in one 128-bit lane, whose halves are in order.
        const __m128i keep64 = _mm_cmpgt_epi8(_mm256_castsi256_si128(length),
                                              _mm_add_epi8(_mm256_castsi256_si128(columns), _mm_set1_epi8(64)));
        const __m128i loaded = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line.text.chars + 64));
        const __m128i chars = _mm_blendv_epi8(_mm_set1_epi8(' '), loaded, keep64);
        const __m128i attributes = _mm_shuffle_epi8(
            _mm256_castsi256_si128(lookup), _mm_loadu_si128(reinterpret_cast<const __m128i*>(rowGroups[row] + 64)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 128), _mm_unpacklo_epi8(chars, attributes));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 144), _mm_unpackhi_epi8(chars, attributes));
    }
}

// Whether every code has the attribute of its group's member.
BM14_AVX2 bool Avx2Consistent(const CellGroups& groups, const uint8_t* attributes, const uint8_t* attributeOf) {
    const __m256i lookup =
        _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(attributeOf)));
    __m256i differ = _mm256_setzero_si256();
    for (int c = 0; c < 256; c += 32) {
        const __m256i g = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(groups.groupOf + c));
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(attributes + c));
        differ = _mm256_or_si256(differ, _mm256_xor_si256(_mm256_shuffle_epi8(lookup, g), a));
    }
    return _mm256_testz_si256(differ, differ);
}

bool HasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

#endif

CellPath ProcessorPath() {
#ifdef BM14_CELL_ROWS_X86
    if (HasVbmi()) return CellPath::Lookup;
    if (HasAvx2()) return CellPath::Groups;
#endif
    return CellPath::Plain;
}

// Whether every code has the attribute of its group's member.
bool Consistent(const CellGroups& groups, const uint8_t* attributes, const uint8_t* attributeOf) {
#ifdef BM14_CELL_ROWS_X86
    if (HasAvx2()) return Avx2Consistent(groups, attributes, attributeOf);
#endif
    for (int c = 0; c < 256; ++c) {
        if (attributes[c] != attributeOf[groups.groupOf[c]]) return false;
    }
    return true;
}

}  // namespace

CellPath BestCellPath() { return std::min(Cap, ProcessorPath()); }

void CapCellPath(CellPath cap) { Cap = cap; }

void MakeCellRowsPlain(const archive::TextLine* const* lines, int count, const uint8_t* attributes, uint8_t* out) {
    for (int row = 0; row < count; ++row) PlainRow(*lines[row], attributes, out + 2 * kColumns * row);
}

void MakeCellRows(const archive::TextLine* const* lines, int count, const uint8_t* attributes, uint8_t* out) {
#ifdef BM14_CELL_ROWS_X86
    if (BestCellPath() == CellPath::Lookup) return VbmiRows(lines, count, attributes, out);
#endif
    MakeCellRowsPlain(lines, count, attributes, out);
}

const CellGroups& CurrentCellGroups(const uint8_t* attributes) {
    static CellGroups groups;
    if (groups.generation != 0 && std::memcmp(groups.attributes, attributes, 256) == 0) return groups;
    std::memcpy(groups.attributes, attributes, 256);
    if (groups.generation != 0 && groups.usable) {
        // A colour changed for whole groups keeps the groups.
        uint8_t attributeOf[kGroups];
        for (int g = 0; g < kGroups; ++g) attributeOf[g] = attributes[groups.member[g]];
        if (Consistent(groups, attributes, attributeOf)) {
            std::memcpy(groups.attributeOf, attributeOf, kGroups);
            return groups;
        }
    }
    Regroup(groups);
    return groups;
}

void MakeGroupRow(const archive::TextLine& line, const CellGroups& groups, uint8_t* rowGroups) {
    const int length = std::min<int>(line.text.length, kColumns);
    for (int column = 0; column < kColumns; ++column) {
        rowGroups[column] = groups.groupOf[CharacterAt(line, length, column)];
    }
}

void MakeGroupedCellRows(const archive::TextLine* const* lines, const uint8_t* const* rowGroups, int count,
                         const CellGroups& groups, uint8_t* const* outs) {
#ifdef BM14_CELL_ROWS_X86
    if (HasAvx2()) return Avx2Rows(lines, rowGroups, count, groups.attributeOf, outs);
#endif
    for (int row = 0; row < count; ++row) {
        const archive::TextLine& line = *lines[row];
        uint8_t* out = outs[row];
        const int length = std::min<int>(line.text.length, kColumns);
        for (int column = 0; column < kColumns; ++column) {
            out[2 * column] = CharacterAt(line, length, column);
            out[2 * column + 1] = groups.attributeOf[rowGroups[row][column]];
        }
    }
}

}  // namespace bm14b
