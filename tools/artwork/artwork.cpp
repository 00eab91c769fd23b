/*
 * Turns an artwork source, a text file naming one palette file and one PNG for each piece, into a
 * single binary member. CompileArtwork drives the work: it reads the source, has ParseSource
 * collect the paths, has ParsePalette fill the palette, then has IndexPng turn each PNG into
 * palette indices and appends the result. The palette must come before the pictures, because
 * pixels are matched against it. The piece table kLayout ties the steps together: its order is the
 * order of the collected paths and of the pieces written. A step that fails returns false with one
 * message in error, and the first failure ends the run.
 */
#include "tools/artwork/artwork.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace artwork {
namespace {

// These words are the syntax of the source file: ParseSource compares the first word of a line
// with them through kLayout. Its "unknown piece" message lists them by hand, so a new keyword has
// to be added there too.
constexpr std::string_view Keyword(magazine::ArtworkPieceKind kind) {
    switch (kind) {
        case magazine::ArtworkPieceKind::Button: return "button";
        case magazine::ArtworkPieceKind::BottomPanel: return "bottom-panel";
        case magazine::ArtworkPieceKind::TopPanel: return "top-panel";
        case magazine::ArtworkPieceKind::Pointer: return "pointer";
        case magazine::ArtworkPieceKind::SlotEmpty: return "slot-empty";
        case magazine::ArtworkPieceKind::SlotSet: return "slot-set";
    }
    // Reached only for a value outside the listed kinds. Split never yields an empty word, so a
    // piece with this keyword could not be named in a source.
    return "";
}

// The member's layout with the source's keywords.
constexpr std::array<PieceLayout, kPieceCount> MakePieces() {
    std::array<PieceLayout, kPieceCount> pieces{};
    for (size_t k = 0; k < kPieceCount; ++k) {
        const magazine::ArtworkPiece& p = magazine::kArtworkPieces[k];
        // Piece k keeps the position it has in magazine::kArtworkPieces. ParseSource uses the same
        // k for paths and line numbers, and CompileArtwork writes in this order.
        pieces[k] = PieceLayout{Keyword(p.kind), p.number, p.width, p.height, size_t(p.offset)};
    }
    return pieces;
}

constexpr std::array<PieceLayout, kPieceCount> kLayout = MakePieces();

// Builds the prefix of a message about a place in a text file, such as "art.txt:3:8: ". Line and
// column both count from 1.
std::string Where(const std::string& name, size_t line, size_t column) {
    std::ostringstream out;
    out << name << ':' << line << ':' << column << ": ";
    return out.str();
}

// Number 0 marks a piece that has no number, so this gives "button 5" but plain "top-panel".
std::string PieceName(const PieceLayout& piece) {
    return piece.number ? std::string(piece.keyword) + " " + std::to_string(piece.number) : std::string(piece.keyword);
}

// One line split into words, with the 1-based column of each.
struct Words {
    // The words are views into the line, not copies, so they hold only while the text behind it
    // does. Both vectors run in parallel: column[i] belongs to word[i].
    std::vector<std::string_view> word;
    std::vector<size_t> column;
};

// Spaces and tabs separate words and there is no quoting, so a file name cannot contain a blank.
// The line "button 5 b.png" gives three words at columns 1, 8 and 10.
Words Split(std::string_view line) {
    Words words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        // A '#' starts a comment only where a word would begin; a#1.png stays one word.
        if (i >= line.size() || line[i] == '#') break;
        size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        words.word.push_back(line.substr(start, i - start));
        words.column.push_back(start + 1);
    }
    return words;
}

// Calls each(lineNumber, line) for every line, without its end of line.
template <typename Each>
bool ForEachLine(std::string_view text, Each each) {
    // Blank lines are counted too, and the count is raised before the call. The first line is
    // therefore 1, which leaves 0 free to mean "not given" in the parsers.
    size_t number = 0;
    while (!text.empty()) {
        size_t end = text.find('\n');
        // Without a newline end is npos and substr takes the rest, so an unterminated last line is
        // still handled. Text that ends in a newline yields no extra empty line.
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!each(++number, line)) return false;
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return true;
}

// Accepts plain decimal digits only, so a sign is refused while "007" reads as 7. The limit of
// three characters keeps the sum at 999 or less, so it cannot overflow. On failure value may
// already have been changed.
bool ParseNumber(std::string_view word, int max, int& value) {
    if (word.empty() || word.size() > 3) return false;
    value = 0;
    for (char c : word) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return value <= max;
}

// Only a regular file, and none larger than an archive can be: a FIFO would
// be waited on, a device read without end.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error) {
    constexpr off_t kLargest = 0x7FFFFFFF;
    bytes.clear();
    // O_NONBLOCK lets the open of a FIFO return at once instead of waiting for a writer. The type
    // is then checked on the open descriptor, so the file examined is the file that gets read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat info;
    if (fd < 0 || ::fstat(fd, &info) != 0) {
        error = path + ": cannot be read";
        if (fd >= 0) ::close(fd);
        return false;
    }
    if (!S_ISREG(info.st_mode) || info.st_size > kLargest) {
        // A regular file gets into this branch only through its size, which is why the S_ISREG
        // case speaks of the size and not the type.
        error = path + (S_ISDIR(info.st_mode)    ? " is a directory, not a regular file"
                        : S_ISFIFO(info.st_mode) ? " is a FIFO, not a regular file"
                        : S_ISREG(info.st_mode)  ? " is larger than an archive can hold"
                        : S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode) ? " is a device, not a regular file"
                                                                         : " is not a regular file");
        ::close(fd);
        return false;
    }
    uint8_t block[65536];
    ssize_t n;
    // A read interrupted by a signal returns -1 with EINTR; it adds nothing and is tried again.
    // Zero, the end of the file, or another error ends the loop.
    while ((n = ::read(fd, block, sizeof block)) > 0 || (n < 0 && errno == EINTR)) {
        if (n > 0) bytes.insert(bytes.end(), block, block + n);
        // The file may grow after fstat, so the limit is tested again after each block.
        if (off_t(bytes.size()) > kLargest) break;
    }
    ::close(fd);
    if (n < 0 || off_t(bytes.size()) > kLargest) {
        error = path + ": cannot be read";
        bytes.clear();
        return false;
    }
    return true;
}

// libpng reports errors through longjmp; the message is kept here.
struct PngReader {
    // One object serves as both the error pointer and the read pointer of libpng. PngRead keeps
    // position at or below the size of bytes, so the subtraction there cannot wrap.
    const std::vector<uint8_t>* bytes = nullptr;
    size_t position = 0;
    char message[200] = {};
};

// libpng requires that an error handler does not return, so this one jumps back to the setjmp in
// DecodePng. The message is cut to 199 characters if longer, and goes through "%s" so that a
// percent sign in it is not taken as a format.
void PngError(png_structp png, png_const_charp message) {
    auto* reader = static_cast<PngReader*>(png_get_error_ptr(png));
    std::snprintf(reader->message, sizeof reader->message, "%s", message);
    png_longjmp(png, 1);
}

// Without a handler libpng would print its warnings to stderr; this one drops them.
void PngWarning(png_structp, png_const_charp) {}

void PngRead(png_structp png, png_bytep data, size_t length) {
    auto* reader = static_cast<PngReader*>(png_get_io_ptr(png));
    // png_error ends in PngError and does not come back, so the copy below runs only when enough
    // bytes are left.
    if (reader->bytes->size() - reader->position < length) png_error(png, "the file ends early");
    std::memcpy(data, reader->bytes->data() + reader->position, length);
    reader->position += length;
}

// The pixels lie row after row without padding: one byte each when indexed, otherwise four.
struct DecodedPng {
    uint32_t width = 0;
    uint32_t height = 0;
    bool indexed = false;
    std::vector<uint8_t> data;                    // indices, or red, green, blue, alpha
    std::vector<std::array<uint8_t, 3>> colours;  // the PNG's own palette when indexed
};

// Decodes a PNG of exactly width x height; size is checked before the pixels
// are read, so a huge image costs nothing.
bool DecodePng(const std::vector<uint8_t>& bytes, const std::string& name, int width, int height,
               DecodedPng& out, std::string& error) {
    // The length is tested first because png_sig_cmp looks at eight bytes. The signature is not
    // consumed: reading starts at position 0 and libpng meets it again.
    if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0) {
        error = name + ": not a PNG file";
        return false;
    }
    PngReader reader;
    reader.bytes = &bytes;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &reader, PngError, PngWarning);
    if (!png) {
        error = name + ": cannot start the PNG decoder";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    std::vector<png_bytep> rows;
    bool sizeWrong = false;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        error = name + ": cannot start the PNG decoder";
        return false;
    }
    // setjmp returns 0 the first time. Any libpng error after this point, including those raised
    // by PngRead and by the layout check below, returns here a second time with a nonzero value.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        error = name + ": damaged PNG (" + reader.message + ")";
        return false;
    }
    png_set_read_fn(png, &reader, PngRead);
    png_read_info(png, info);
    out.width = png_get_image_width(png, info);
    out.height = png_get_image_height(png, info);
    if (out.width != uint32_t(width) || out.height != uint32_t(height)) {
        // Only noted here, so that the wrong size and the normal end share the one
        // png_destroy_read_struct below.
        sizeWrong = true;
    } else {
        int colourType = png_get_color_type(png, info);
        int depth = png_get_bit_depth(png, info);
        out.indexed = colourType == PNG_COLOR_TYPE_PALETTE;
        if (out.indexed) {
            // Pixels of 1, 2 or 4 bits are spread to one byte each without scaling, so they remain
            // palette indices.
            if (depth < 8) png_set_packing(png);
            png_colorp plte = nullptr;
            int count = 0;
            if (png_get_PLTE(png, info, &plte, &count) == PNG_INFO_PLTE) {
                // The palette may have fewer than 256 colours, so IndexPng has to compare each
                // index with the size of this list.
                for (int i = 0; i < count; ++i) out.colours.push_back({plte[i].red, plte[i].green, plte[i].blue});
            }
        } else {
            // All other types are brought to 8-bit red, green, blue, alpha. Expanding widens small
            // grey depths and turns a tRNS chunk into an alpha channel, so an opaque alpha is
            // added only when the image has neither.
            png_set_expand(png);
            if (depth == 16) png_set_strip_16(png);
            if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
            if (!(colourType & PNG_COLOR_MASK_ALPHA) && !png_get_valid(png, info, PNG_INFO_tRNS)) {
                png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
            }
        }
        png_set_interlace_handling(png);
        // Must follow the transformations requested above: from here on png_get_rowbytes reports
        // the layout after them.
        png_read_update_info(png, info);
        size_t rowBytes = png_get_rowbytes(png, info);
        size_t expected = size_t(width) * (out.indexed ? 1 : 4);
        // A row 10 pixels wide must take 10 bytes indexed or 40 otherwise. The row pointers below
        // are spaced by that amount, so a longer row would run into the next one or past the
        // buffer.
        if (rowBytes != expected) png_error(png, "unexpected pixel layout");
        out.data.assign(expected * size_t(height), 0);
        rows.resize(size_t(height));
        // The pointers are taken after data has its final size; resizing it later would leave them
        // dangling.
        for (int y = 0; y < height; ++y) rows[size_t(y)] = out.data.data() + expected * size_t(y);
        png_read_image(png, rows.data());
        // Reads on to the end of the PNG, so damage after the pixels is reported as well.
        png_read_end(png, nullptr);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    if (sizeWrong) {
        error = name + ": the image is " + std::to_string(out.width) + "x" + std::to_string(out.height) +
                " pixels, it must be " + std::to_string(width) + "x" + std::to_string(height);
        return false;
    }
    return true;
}

std::string Hex(const uint8_t* rgb) {
    char text[16];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", rgb[0], rgb[1], rgb[2]);
    return text;
}

}  // namespace

// The table is a constant of the program, so the reference stays valid throughout.
const std::array<PieceLayout, kPieceCount>& Pieces() { return kLayout; }

// Accepts lines such as "palette p.txt", "button 5 b.png" and "top-panel t.png", in any order. The
// palette and each piece must be given exactly once, and paths are stored as written. After a
// failure source may be partly filled.
bool ParseSource(std::string_view text, const std::string& name, Source& source, std::string& error) {
    source = Source{};
    // Holds the line on which each piece was given, 0 while it was not. This one number serves the
    // duplicate check, its message and the check for missing pieces at the end.
    std::array<size_t, kPieceCount> pieceLine{};
    size_t paletteLine = 0;
    bool ok = ForEachLine(text, [&](size_t number, std::string_view line) {
        Words words = Split(line);
        if (words.word.empty()) return true;
        std::string_view keyword = words.word[0];
        size_t pathWord = 1;
        std::string* target = nullptr;
        size_t* definedOn = nullptr;
        std::string what;
        if (keyword == "palette") {
            target = &source.palettePath;
            definedOn = &paletteLine;
            what = "the palette";
        } else {
            bool numbered = keyword == "button" || keyword == "pointer";
            // A keyword without a number keeps wanted at 0, which matches the unnumbered entries
            // of kLayout.
            int wanted = 0;
            if (numbered) {
                int max = keyword == "button" ? 22 : 3;
                if (words.word.size() < 2 || !ParseNumber(words.word[1], max, wanted) || wanted < 1) {
                    // When the number is missing, the column points one past the end of the line,
                    // where it was expected.
                    error = Where(name, number, words.word.size() < 2 ? line.size() + 1 : words.column[1]) +
                            std::string(keyword) + " needs a number from 1 to " + std::to_string(max);
                    return false;
                }
                pathWord = 2;
            }
            for (size_t k = 0; k < kPieceCount; ++k) {
                if (kLayout[k].keyword == keyword && kLayout[k].number == wanted) {
                    target = &source.piecePaths[k];
                    definedOn = &pieceLine[k];
                    what = PieceName(kLayout[k]);
                }
            }
            // Also catches a number that is within the limit above but has no entry in kLayout.
            if (!target) {
                error = Where(name, number, words.column[0]) + "unknown piece \"" + std::string(keyword) +
                        "\" (palette, button, bottom-panel, top-panel, pointer, slot-empty or slot-set)";
                return false;
            }
        }
        if (*definedOn) {
            error = Where(name, number, words.column[0]) + what + " is already given on line " +
                    std::to_string(*definedOn);
            return false;
        }
        if (words.word.size() <= pathWord) {
            error = Where(name, number, line.size() + 1) + what + " needs a file name";
            return false;
        }
        if (words.word.size() > pathWord + 1) {
            error = Where(name, number, words.column[pathWord + 1]) + "unexpected text after the file name";
            return false;
        }
        *target = std::string(words.word[pathWord]);
        *definedOn = number;
        return true;
    });
    if (!ok) return false;
    if (!paletteLine) {
        error = name + ": the palette is not given";
        return false;
    }
    for (size_t k = 0; k < kPieceCount; ++k) {
        if (!pieceLine[k]) {
            error = name + ": " + PieceName(kLayout[k]) + " is not given";
            return false;
        }
    }
    return true;
}

// Each line gives one entry, in any order: "7 63 32 0" sets palette[21], [22] and [23] to 63, 32
// and 0. All 256 entries must appear exactly once, and the values are six bits wide.
bool ParsePalette(std::string_view text, const std::string& name, Palette& palette, std::string& error) {
    palette.fill(0);
    std::array<size_t, 256> definedOn{};
    bool ok = ForEachLine(text, [&](size_t number, std::string_view line) {
        Words words = Split(line);
        if (words.word.empty()) return true;
        if (words.word.size() != 4) {
            size_t column = words.word.size() > 4 ? words.column[4] : line.size() + 1;
            error = Where(name, number, column) + "expected \"index red green blue\"";
            return false;
        }
        int index = 0;
        if (!ParseNumber(words.word[0], 255, index)) {
            error = Where(name, number, words.column[0]) + "the index must be 0..255";
            return false;
        }
        if (definedOn[size_t(index)]) {
            error = Where(name, number, words.column[0]) + "entry " + std::to_string(index) +
                    " is already given on line " + std::to_string(definedOn[size_t(index)]);
            return false;
        }
        for (size_t c = 0; c < 3; ++c) {
            int value = 0;
            if (!ParseNumber(words.word[c + 1], 63, value)) {
                error = Where(name, number, words.column[c + 1]) + "colour values are 0..63";
                return false;
            }
            palette[3 * size_t(index) + c] = uint8_t(value);
        }
        definedOn[size_t(index)] = number;
        return true;
    });
    if (!ok) return false;
    for (size_t i = 0; i < 256; ++i) {
        if (!definedOn[i]) {
            error = name + ": palette entry " + std::to_string(i) + " is missing (all 256 are needed)";
            return false;
        }
    }
    return true;
}

// Turns each pixel into a palette index, row by row. Colours are compared by the top six bits of
// each channel, since the palette holds no more. Nothing is rounded to a nearby entry: a colour
// without a match fails with the pixel's position.
bool IndexPng(const std::vector<uint8_t>& png, const std::string& name, const Palette& palette, int width,
              int height, std::vector<uint8_t>& pixels, std::string& error) {
    DecodedPng image;
    if (!DecodePng(png, name, width, height, image, error)) return false;
    // lowest entry of each 18-bit colour
    std::vector<int16_t> entryOf(size_t(1) << 18, -1);
    // Runs downwards so that the lowest entry is stored last and wins: if entries 0 and 5 are both
    // black, black maps to 0.
    for (int i = 255; i >= 0; --i) {
        const uint8_t* c = &palette[3 * size_t(i)];
        // The three values must be at most 63 to stay inside the table; ParsePalette ensures that.
        entryOf[(size_t(c[0]) << 12) | (size_t(c[1]) << 6) | c[2]] = int16_t(i);
    }
    // Dropping two bits turns 252..255 into 63, so red 255, green 128, blue 0 looks up 63, 32, 0.
    auto lookup = [&](const uint8_t* rgb) { return entryOf[(size_t(rgb[0] >> 2) << 12) | (size_t(rgb[1] >> 2) << 6) | size_t(rgb[2] >> 2)]; };
    auto fail = [&](size_t p, const std::string& what) {
        // Positions count from 0: at width 320, p = 325 is pixel (5, 1).
        error = name + ": pixel (" + std::to_string(p % size_t(width)) + ", " + std::to_string(p / size_t(width)) +
                ") " + what;
        return false;
    };
    size_t count = size_t(width) * size_t(height);
    pixels.assign(count, 0);
    for (size_t p = 0; p < count; ++p) {
        if (image.indexed) {
            uint8_t i = image.data[p];
            if (i >= image.colours.size()) return fail(p, "uses colour " + std::to_string(i) + ", beyond the PNG's palette");
            const uint8_t* rgb = image.colours[i].data();
            const uint8_t* mine = &palette[3 * size_t(i)];
            // An index whose colour agrees with the same entry of the palette is kept as it is.
            // Looking it up instead would merge entries of equal colour into the lowest one.
            if ((rgb[0] >> 2) == mine[0] && (rgb[1] >> 2) == mine[1] && (rgb[2] >> 2) == mine[2]) {
                pixels[p] = i;
                continue;
            }
            int16_t entry = lookup(rgb);
            if (entry < 0) return fail(p, "has the colour " + Hex(rgb) + ", which is not in the palette");
            pixels[p] = uint8_t(entry);
        } else {
            const uint8_t* rgba = &image.data[4 * p];
            // The skipped pixel keeps the 0 that assign put there.
            if (rgba[3] == 0) continue;  // transparent: entry 0
            if (rgba[3] != 255) return fail(p, "is partly transparent");
            int16_t entry = lookup(rgba);
            if (entry < 0) return fail(p, "has the colour " + Hex(rgba) + ", which is not in the palette");
            pixels[p] = uint8_t(entry);
        }
    }
    return true;
}

}  // namespace artwork

// The result is built in a local vector and handed over only at the end, so member is empty after
// any failure.
bool CompileArtwork(const std::string& sourcePath, std::vector<uint8_t>& member, std::string& error) {
    using namespace artwork;
    member.clear();
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(sourcePath, bytes, error)) return false;
    Source source;
    // A view of bytes, good only until the next ReadWholeFile refills that buffer. Source keeps
    // the paths as strings of its own, so they survive it.
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (!ParseSource(text, sourcePath, source, error)) return false;

    std::filesystem::path folder = std::filesystem::path(sourcePath).parent_path();
    // File names count from the folder of the source file, not from the working directory; an
    // absolute name replaces the folder.
    auto resolve = [&](const std::string& relative) { return (folder / relative).lexically_normal().string(); };

    Palette palette;
    std::string palettePath = resolve(source.palettePath);
    if (!ReadWholeFile(palettePath, bytes, error)) return false;
    text = std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (!ParsePalette(text, palettePath, palette, error)) return false;

    std::vector<uint8_t> out(palette.begin(), palette.end());
    out.reserve(kMemberBytes);
    std::vector<uint8_t> pixels;
    for (size_t k = 0; k < kPieceCount; ++k) {
        const PieceLayout& piece = Pieces()[k];
        std::string path = resolve(source.piecePaths[k]);
        if (!ReadWholeFile(path, bytes, error)) return false;
        // The piece's name is added to the path so that a message tells which piece the picture
        // was meant for.
        if (!IndexPng(bytes, path + " (" + PieceName(piece) + ")", palette, piece.width, piece.height, pixels, error)) {
            return false;
        }
        // Each piece starts with its width and height, two bytes each, low byte first: 320 is
        // written as 0x40, 0x01. One byte per pixel follows.
        out.push_back(uint8_t(piece.width & 0xff));
        out.push_back(uint8_t(piece.width >> 8));
        out.push_back(uint8_t(piece.height & 0xff));
        out.push_back(uint8_t(piece.height >> 8));
        out.insert(out.end(), pixels.begin(), pixels.end());
    }
    member = std::move(out);
    return true;
}
