/*
 * Converts PNG bytes to palette indices and colours, and those to and from run-length PCX.
 * Decoding first tries to take a palette PNG as it stands; if that fails or the palette does not
 * fit, the same bytes are read again as RGBA, laid over black, and either counted exactly or
 * handed to libimagequant. The picture being built is shared by these steps, and a later step
 * overwrites what an abandoned one left in it. PCX reading is separate: the row length comes from
 * the caller, and the header supplies the height.
 */
#include "tools/bm14pack/pcx.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

#include "libimagequant.h"
#include "magazine/pcx_format.h"

namespace bm14pack {

namespace {

// Low byte first: 639 (027Fh) is stored as 7F 02. Both bytes must already exist in the vector.
void PutWord(std::vector<uint8_t>& bytes, size_t offset, int value) {
    bytes[offset] = uint8_t(value);
    bytes[offset + 1] = uint8_t(value >> 8);
}

// Weights are in thousandths and the sum is only compared, so it is never divided; white gives
// 255000, well within an int.
int Luminance(const std::array<uint8_t, 3>& c) { return 299 * c[0] + 587 * c[1] + 114 * c[2]; }

// Swaps two palette entries and renumbers the pixels to match, so the picture looks the same. On
// equal luminance the lowest index wins, and an empty palette leaves everything untouched.
void DarkestFirst(IndexedImage& image) {
    size_t darkest = 0;
    for (size_t i = 1; i < image.palette.size(); ++i) {
        if (Luminance(image.palette[i]) < Luminance(image.palette[darkest])) darkest = i;
    }
    if (darkest == 0) return;
    std::swap(image.palette[0], image.palette[darkest]);
    for (uint8_t& p : image.pixels) {
        // Both directions go in one pass, and the else keeps a pixel just renumbered from being
        // turned back. With darkest = 3, pixels 0, 3, 5 become 3, 0, 5.
        if (p == 0) {
            p = uint8_t(darkest);
        } else if (p == darkest) {
            p = 0;
        }
    }
}

// One deleter for the three libimagequant handles, so that every early return in Quantise releases
// what was created so far.
struct LiqDeleter {
    void operator()(liq_attr* a) const { liq_attr_destroy(a); }
    void operator()(liq_image* i) const { liq_image_destroy(i); }
    void operator()(liq_result* r) const { liq_result_destroy(r); }
};

// The caller sets image.width and image.height first and passes four bytes a pixel; pixels and
// palette are replaced here. libimagequant takes 2 to 256 colours, and a maxColours outside that
// ends in the setup error.
bool Quantise(std::vector<uint8_t>& rgba, int maxColours, IndexedImage& image, std::string& error) {
    std::unique_ptr<liq_attr, LiqDeleter> attr(liq_attr_create());
    if (!attr || liq_set_max_colors(attr.get(), maxColours) != LIQ_OK) {
        error = "the colour reduction could not be set up";
        return false;
    }
    // The image refers to the caller's rgba rather than owning it, so the buffer must outlive this
    // handle. The final 0 selects the default gamma.
    std::unique_ptr<liq_image, LiqDeleter> input(
        liq_image_create_rgba(attr.get(), rgba.data(), image.width, image.height, 0));
    liq_result* raw = nullptr;
    if (!input || liq_image_quantize(input.get(), attr.get(), &raw) != LIQ_OK) {
        error = "the colour reduction failed";
        return false;
    }
    std::unique_ptr<liq_result, LiqDeleter> result(raw);
    liq_set_dithering_level(result.get(), 1.0f);
    image.pixels.assign(size_t(image.width) * image.height, 0);
    if (liq_write_remapped_image(result.get(), input.get(), image.pixels.data(), image.pixels.size()) != LIQ_OK) {
        error = "the colour reduction failed";
        return false;
    }
    // Fetched after the remapping, because libimagequant may still adjust the palette while it
    // writes the pixels. Alpha is dropped, as the caller made every pixel opaque.
    const liq_palette* palette = liq_get_palette(result.get());
    image.palette.clear();
    for (unsigned i = 0; i < palette->count; ++i) {
        image.palette.push_back({palette->entries[i].r, palette->entries[i].g, palette->entries[i].b});
    }
    return true;
}

struct MemoryReader {
    const std::vector<uint8_t>* bytes;
    size_t position = 0;
};

// position never passes the size, so the subtraction cannot wrap. png_error does not return: it
// ends in QuietError, which jumps back to ReadPalettePng.
void ReadFromMemory(png_structp png, png_bytep data, size_t length) {
    auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
    if (reader->bytes->size() - reader->position < length) png_error(png, "the file ends early");
    std::memcpy(data, reader->bytes->data() + reader->position, length);
    reader->position += length;
}

// libpng requires an error handler not to return. The message is dropped because DecodeIndexedPng
// then reads the bytes a second way and reports its own.
void QuietError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void QuietWarning(png_structp, png_const_charp) {}

// A palette PNG read as it is: its indices and its palette, in its order.
// False when the file is not a palette PNG.
bool ReadPalettePng(const std::vector<uint8_t>& bytes, IndexedImage& image) {
    MemoryReader reader{&bytes};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, QuietError, QuietWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = false;
    std::vector<png_bytep> rows;  // outside the jump's reach, so it is always destroyed
    if (png && info && setjmp(png_jmpbuf(png)) == 0) {
        png_set_read_fn(png, &reader, ReadFromMemory);
        png_read_info(png, info);
        if (png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE) {
            png_set_packing(png);  // 1, 2 and 4 bits a pixel to one byte each
            // Puts the unpacking into effect; from here a row is width bytes, which the row
            // pointers below depend on.
            png_read_update_info(png, info);
            image.width = int(png_get_image_width(png, info));
            image.height = int(png_get_image_height(png, info));
            // A size beyond this leaves ok false, and the second reading in DecodeIndexedPng then
            // names the size in its error.
            if (image.width > 0 && image.height > 0 && image.width <= 4096 && image.height <= 4096) {
                image.pixels.assign(size_t(image.width) * image.height, 0);
                rows.resize(size_t(image.height));
                for (int y = 0; y < image.height; ++y) rows[size_t(y)] = &image.pixels[size_t(y) * image.width];
                png_read_image(png, rows.data());
                png_colorp colours = nullptr;
                int count = 0;
                png_get_PLTE(png, info, &colours, &count);
                image.palette.clear();
                for (int i = 0; i < count; ++i) image.palette.push_back({colours[i].red, colours[i].green, colours[i].blue});
                ok = true;
            }
        }
    }
    // Reached after a finished read and after a jump alike, so libpng's structures are freed
    // either way.
    png_destroy_read_struct(png ? &png : nullptr, info ? &info : nullptr, nullptr);
    return ok;
}

}  // namespace

bool LoadIndexedPng(const std::string& path, int maxColours, IndexedImage& image, std::string& error) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        error = "cannot read the source";
        return false;
    }
    std::vector<uint8_t> bytes;
    uint8_t block[65536];
    for (size_t n; (n = std::fread(block, 1, sizeof block, file)) > 0;) bytes.insert(bytes.end(), block, block + n);
    // fread returns 0 at the end of the file and on an error alike; only ferror tells them apart,
    // and it must be asked before fclose.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        error = "cannot read the source";
        return false;
    }
    return DecodeIndexedPng(bytes, maxColours, image, error);
}

bool DecodeIndexedPng(const std::vector<uint8_t>& bytes, int maxColours, IndexedImage& image, std::string& error) {
    // An indexed PNG that fits keeps the artist's palette order.
    if (ReadPalettePng(bytes, image) && int(image.palette.size()) <= maxColours) {
        // A PNG may hold an index past its palette, such as 20 with 16 entries. Kept, it would
        // name no colour, so such a file takes the RGBA way below.
        bool inside = true;
        for (uint8_t p : image.pixels) inside = inside && p < image.palette.size();
        if (inside) return true;
    }
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) {
        error = std::string("not a readable PNG (") + png.message + ")";
        return false;
    }
    // Must precede PNG_IMAGE_SIZE, which depends on it: four bytes a pixel, at most 67,108,864
    // bytes at 4096x4096.
    png.format = PNG_FORMAT_RGBA;
    if (png.width == 0 || png.height == 0 || png.width > 4096 || png.height > 4096) {
        error = "picture is " + std::to_string(png.width) + "x" + std::to_string(png.height) +
                " pixels, beyond anything the readers show";
        png_image_free(&png);
        return false;
    }
    std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, rgba.data(), 0, nullptr)) {
        error = std::string("not a readable PNG (") + png.message + ")";
        png_image_free(&png);
        return false;
    }
    image.width = int(png.width);
    image.height = int(png.height);

    // Transparency over black; the readers have no transparent pixels.
    std::map<uint32_t, uint8_t> colours;
    bool exact = true;
    size_t count = size_t(image.width) * image.height;
    image.pixels.assign(count, 0);
    image.palette.clear();
    for (size_t i = 0; i < count; ++i) {
        uint8_t* p = &rgba[4 * i];
        // Rounds to the nearest: 200 at alpha 128 gives (25600 + 127) / 255 = 100. Alpha 255
        // leaves a value unchanged and alpha 0 gives black. Alpha itself is overwritten only after
        // all three colours have used it.
        for (int c = 0; c < 3; ++c) p[c] = uint8_t((p[c] * p[3] + 127) / 255);
        p[3] = 255;
        // Once there are too many colours the loop still runs on, since Quantise needs every pixel
        // laid over black.
        if (!exact) continue;
        uint32_t key = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
        auto found = colours.find(key);
        if (found == colours.end()) {
            if (int(colours.size()) == maxColours) {
                exact = false;
                continue;
            }
            // The size is taken before the insertion, so the new index equals the position of the
            // colour pushed next. It fits a byte while maxColours is at most 256.
            found = colours.emplace(key, uint8_t(colours.size())).first;
            image.palette.push_back({p[0], p[1], p[2]});
        }
        image.pixels[i] = found->second;
    }
    if (!exact && !Quantise(rgba, maxColours, image, error)) return false;
    DarkestFirst(image);
    return true;
}

std::vector<uint8_t> EncodePcx(const IndexedImage& image) {
    const int rowLength = image.width + (image.width & 1);
    std::vector<uint8_t> out(128, 0);
    out[0] = 10;  // ZSoft
    out[1] = 5;   // version 3.0 with a 256-colour palette
    out[2] = 1;   // run-length encoding
    out[3] = 8;   // bits per pixel
    PutWord(out, 8, image.width - 1);
    PutWord(out, 10, image.height - 1);
    PutWord(out, 12, 72);
    PutWord(out, 14, 72);
    out[65] = 1;  // one plane
    PutWord(out, 66, rowLength);
    PutWord(out, 68, 1);  // colour palette

    // Each row copies only width bytes over this buffer, so for an odd width the padding byte
    // stays 0: a width of 5 is stored as 6.
    std::vector<uint8_t> row(size_t(rowLength), 0);
    for (int y = 0; y < image.height; ++y) {
        std::memcpy(row.data(), &image.pixels[size_t(y) * image.width], size_t(image.width));
        for (int x = 0; x < rowLength;) {
            uint8_t value = row[size_t(x)];
            // A run stops at 63, the most the six low bits hold, and at the row's end. A lone
            // value of C0h or more also needs a count, or it would be read as one: 05 05 05 C8
            // becomes C3 05 C1 C8.
            int run = 1;
            while (x + run < rowLength && run < 63 && row[size_t(x + run)] == value) ++run;
            if (run > 1 || value >= 0xC0) out.push_back(uint8_t(0xC0 | run));
            out.push_back(value);
            x += run;
        }
    }
    out.push_back(0x0C);
    for (int i = 0; i < 256; ++i) {
        for (int c = 0; c < 3; ++c) out.push_back(i < int(image.palette.size()) ? image.palette[size_t(i)][size_t(c)] : 0);
    }
    return out;
}

// Fills only the size fields; pixels, pixelEnd and complete stay as they were.
bool ReadPcxHeader(const std::vector<uint8_t>& member, PcxPicture& picture) {
    if (member.size() < size_t(magazine::kPcxHeaderBytes)) return false;
    const magazine::PcxHeader header = magazine::ReadPcxHeader(member.data(), member.size());
    picture.width = header.xmax + 1;
    picture.height = int(magazine::PcxHeight(header.ymax));
    picture.bytesPerLine = header.bytesPerLine;
    return true;
}

// Data that end early still return true; the caller must look at complete to know whether every
// row is there.
bool DecodePcx(const std::vector<uint8_t>& member, int rowLength, PcxPicture& picture) {
    if (!ReadPcxHeader(member, picture)) return false;
    const size_t total = size_t(rowLength) * size_t(picture.height);
    picture.pixels.assign(total, 0);
    const uint32_t rowBytes = uint32_t(rowLength > 0 ? rowLength : 0);
    uint8_t* next = picture.pixels.data();
    magazine::PcxRowDecoder decoder{rowBytes, rowBytes, uint32_t(picture.height), next};
    const size_t i = size_t(magazine::kPcxHeaderBytes) +
                     decoder.Feed(member.data() + magazine::kPcxHeaderBytes, member.size() - size_t(magazine::kPcxHeaderBytes),
                                  [&] { return next += rowBytes; });
    // Cuts off the zeros filled in beforehand for pixels the data never reached, so the size tells
    // how far decoding got. This must follow Feed, which writes through a pointer into this
    // buffer.
    picture.pixels.resize(size_t(decoder.PixelsPut()));
    picture.pixelEnd = i;
    picture.complete = rowLength > 0 && picture.pixels.size() == total;
    return true;
}

}  // namespace bm14pack
