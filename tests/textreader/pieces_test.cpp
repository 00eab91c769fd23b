// Pieces of bm14b without a run: the mouse cell conversion and the viewer's
// fields and printout header.
#include <gtest/gtest.h>

#include "textreader/mouse.h"
#include "textreader/viewer.h"

namespace bm14b {
namespace {

TEST(TextMouseTest, DriverPositionsToCells) {
    const struct {
        uint16_t x, y;
        int column, row;
    } cases[] = {{0, 0, 1, 1}, {7, 8, 1, 2}, {8, 7, 2, 1}, {639, 199, 80, 25}, {320, 100, 41, 13}, {65535, 65535, 8192, 8192}};
    for (const auto& c : cases) {
        EXPECT_EQ(ColumnOfMouseX(c.x), c.column) << c.x;
        EXPECT_EQ(RowOfMouseY(c.y), c.row) << c.y;
    }
}

TEST(ViewerFieldsTest, LineNumberAndPercentage) {
    const struct {
        int16_t top, count;
        const char *line, *percent;
    } cases[] = {
        {1, 10, "   1", "100"},   {1, 23, "   1", "100"},   {1, 24, "   1", "  0"},   {2, 24, "   2", "100"},
        {2, 31, "   2", " 13"},   // 12.5 rounds away from zero
        {5, 100, "   5", "  5"},  {40, 100, "  40", " 51"}, {78, 100, "  78", "100"}, {12345, 30000, "2345", " 41"},
        {0, 100, "   0", " -1"},  {-1, 100, "  -1", " -3"}, {1, 0, "   1", "100"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LineNumberField(c.top), c.line) << c.top << " of " << c.count;
        EXPECT_EQ(PercentageField(c.top, c.count), c.percent) << c.top << " of " << c.count;
    }
}

TEST(ViewerFieldsTest, PrintHeader) {
    EXPECT_EQ(PrintHeader(""), "Brindlemoor XIV." + std::string(63, ' '));
    EXPECT_EQ(PrintHeader("X"), "Brindlemoor XIV." + std::string(63, ' ') + "X");
    const std::string sixty(60, 't');
    EXPECT_EQ(PrintHeader(sixty), "Brindlemoor XIV." + std::string(4, ' ') + sixty);
}

}  // namespace
}  // namespace bm14b
