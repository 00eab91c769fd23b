// The issue's pictures as the built archive holds them: every picture member
// that a reader names is in build/bin/BM14.DAT, decodes with SDL_image's PCX
// loader (a decoder of its own, not the readers' or the builder's) to the
// size and colours it was drawn with, and the pictures beside article text
// keep to colours 0..70 and to the room their x position leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "magazine/catalogue.h"
#include "archive/directory.h"
#include "tests/support/sdl_image_pcx.h"

namespace {

const std::string kArchivePath = std::string(BM14_BIN_DIR) + "/BM14.DAT";
const std::string kPictureDir = std::string(BM14_SOURCE_DIR) + "/issue/pictures/";

// What each picture was drawn as (tools/pictures/render.py).
struct Intended {
    const char* member;
    const char* source;  // PNG under issue/pictures
    int width, height;
    int maxColours;
};
constexpr Intended kPictures[] = {
    {"CIMLAP.PCX", "cimlap.png", 640, 400, 256},   {"BM14LG13.PCX", "bm14lg13.png", 640, 400, 256},
    {"DRAKIBIG.PCX", "drakibig.png", 640, 400, 256}, {"KISCIMLP.PCX", "kiscimlp.png", 320, 200, 256},
    {"SMALLLG3.PCX", "smalllg3.png", 320, 200, 256}, {"DRAKI33.PCX", "draki33.png", 320, 200, 256},
    {"NYUL.PCX", "nyul.png", 320, 200, 256},         {"WINSUX4.PCX", "winsux4.png", 640, 400, 256},
    {"SCROLL2.PCX", "scroll2.png", 320, 200, 256},   {"SCROLL3.PCX", "scroll3.png", 320, 200, 256},
    {"1.PCX", "art1.png", 152, 200, 71},             {"2.PCX", "art2.png", 162, 200, 71},
    {"3.PCX", "art3.png", 130, 200, 71},             {"4.PCX", "art4.png", 128, 200, 71},
    {"5.PCX", "art5.png", 150, 200, 71},             {"6.PCX", "art6.png", 152, 200, 71},
    {"7.PCX", "art7.png", 128, 200, 71},             {"8.PCX", "art8.png", 152, 200, 71},
    {"9.PCX", "art9.png", 168, 200, 71},
};

const Intended* IntendedFor(const std::string& member) {
    for (const Intended& p : kPictures) {
        if (member == p.member) return &p;
    }
    return nullptr;
}

struct SurfaceFree {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceFree>;

class IssuePictures : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::ifstream in(kArchivePath, std::ios::binary);
        bytes_ = std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
        directory_ = std::make_unique<archive::ArchiveDirectory>();
        parsed_ = !bytes_.empty() &&
                  archive::ParseDirectory(bytes_.data(), bytes_.size(), *directory_) == archive::DirectoryStatus::Ok;
    }
    static void TearDownTestSuite() {
        bytes_.clear();
        directory_.reset();
    }
    void SetUp() override { ASSERT_TRUE(parsed_) << kArchivePath << " is missing or not an issue archive; build it first"; }

    // The member decoded by SDL_image, or null.
    static Surface Decode(const std::string& member) {
        uint16_t index = archive::FindMember(*directory_, member);
        if (index == 0) return nullptr;
        const archive::ArchiveEntry& entry = directory_->entries[index];
        return Surface(bm14::test::SdlImageLoadPcx(bytes_.data() + entry.offset, entry.size));
    }

    static std::vector<uint8_t> bytes_;
    static std::unique_ptr<archive::ArchiveDirectory> directory_;
    static bool parsed_;
};
std::vector<uint8_t> IssuePictures::bytes_;
std::unique_ptr<archive::ArchiveDirectory> IssuePictures::directory_;
bool IssuePictures::parsed_ = false;

uint8_t IndexAt(const SDL_Surface* s, int x, int y) {
    return static_cast<const uint8_t*>(s->pixels)[y * s->pitch + x];
}

// The 8-bit colour of a pixel of an indexed or a truecolour surface.
std::array<uint8_t, 3> ColourAt(const SDL_Surface* s, int x, int y) {
    std::array<uint8_t, 3> c{};
    if (s->format->BytesPerPixel == 1) {
        const SDL_Color& e = s->format->palette->colors[IndexAt(s, x, y)];
        return {e.r, e.g, e.b};
    }
    const uint8_t* p = static_cast<const uint8_t*>(s->pixels) + y * s->pitch + x * s->format->BytesPerPixel;
    uint32_t value = 0;
    for (int b = 0; b < s->format->BytesPerPixel; ++b) value |= uint32_t(p[b]) << (8 * b);
    SDL_GetRGB(value, s->format, &c[0], &c[1], &c[2]);
    return c;
}

TEST_F(IssuePictures, EveryPictureTheReadersNameIsIntended) {
    for (const magazine::IssueMember& m : magazine::IssueMembers()) {
        if (m.use != magazine::MemberUse::Picture && m.use != magazine::MemberUse::SmallPicture &&
            m.use != magazine::MemberUse::InlinePicture)
            continue;
        EXPECT_NE(IntendedFor(m.name), nullptr) << m.name << " has no drawn picture";
        EXPECT_NE(archive::FindMember(*directory_, m.name), 0) << m.name << " is not in the archive";
    }
}

TEST_F(IssuePictures, PicturesDecodeToWhatWasDrawn) {
    for (const Intended& p : kPictures) {
        SCOPED_TRACE(p.member);
        Surface pcx = Decode(p.member);
        ASSERT_TRUE(pcx) << IMG_GetError();
        ASSERT_EQ(pcx->format->BytesPerPixel, 1) << "not a 256-colour picture";
        EXPECT_EQ(pcx->w, p.width);
        EXPECT_EQ(pcx->h, p.height);

        std::set<uint8_t> used;
        for (int y = 0; y < pcx->h; ++y)
            for (int x = 0; x < pcx->w; ++x) used.insert(IndexAt(pcx.get(), x, y));
        EXPECT_LE(int(used.size()), p.maxColours);
        // A drawn, shaded picture, not a flat fill or a handful of bars.
        EXPECT_GE(int(used.size()), 48);

        // Pixel for pixel the committed PNG, so what was looked at is what ships.
        Surface png(IMG_Load((kPictureDir + p.source).c_str()));
        ASSERT_TRUE(png) << IMG_GetError();
        ASSERT_EQ(png->w, pcx->w);
        ASSERT_EQ(png->h, pcx->h);
        int differing = 0;
        for (int y = 0; y < pcx->h; ++y)
            for (int x = 0; x < pcx->w; ++x) differing += ColourAt(pcx.get(), x, y) != ColourAt(png.get(), x, y);
        EXPECT_EQ(differing, 0);
    }
}

TEST_F(IssuePictures, ArticlePicturesFitBesideTheText) {
    for (int k = 1; k <= magazine::kArticlePictureCount; ++k) {
        const std::string member = magazine::ArticlePictureMember(k);
        SCOPED_TRACE(member);
        const magazine::ArticlePicture& record = magazine::IssueArticlePictures[k];
        Surface pcx = Decode(member);
        ASSERT_TRUE(pcx) << IMG_GetError();
        ASSERT_EQ(pcx->format->BytesPerPixel, 1);

        // Picture colour v lands on palette entry 160 + v, which ends at 230.
        int highest = 0;
        for (int y = 0; y < pcx->h; ++y)
            for (int x = 0; x < pcx->w; ++x) highest = std::max<int>(highest, IndexAt(pcx.get(), x, y));
        EXPECT_LE(highest, 70);

        EXPECT_LE(pcx->w, 320);
        EXPECT_LE(pcx->w, 640 - record.x);
        EXPECT_EQ(pcx->w % 2, 0) << "an odd width shows the padding column beside the picture";
        EXPECT_EQ((pcx->h + 15) / 16, record.lines);
    }
}

}  // namespace
