// libvterm as the yardstick of the terminal backend's output: bytes in,
// the cells, colours and cursor a real terminal would show.
#pragma once

#include <vterm.h>

#include <cstdint>
#include <string>

namespace bm14test {

// Bytes given to Feed run through libvterm's parser into its screen, and the getters read cells,
// colours and the cursor back from there, with columns and rows counted from 0. What the terminal
// answers and its property changes come back through two static callbacks, which find the object
// by its registered address and fill the public fields; for that reason it cannot be copied.
class VtermScreen {
public:
    VtermScreen(int rows, int columns) : rows_(rows), columns_(columns) {
        vt_ = vterm_new(rows, columns);
        vterm_set_utf8(vt_, 1);
        screen_ = vterm_obtain_screen(vt_);
        // A member, not a local: libvterm keeps the pointer to this table, so it must live as long
        // as the terminal.
        callbacks_ = VTermScreenCallbacks{};
        callbacks_.settermprop = &VtermScreen::OnProp;
        vterm_screen_set_callbacks(screen_, &callbacks_, this);
        // Without this the screen layer has no second buffer and refuses the switch, and altScreen
        // would stay false.
        vterm_screen_enable_altscreen(screen_, 1);
        // Comes after the callbacks are set, so that the properties the reset gives reach OnProp.
        vterm_screen_reset(screen_, 1);
        vterm_output_set_callback(vt_, &VtermScreen::OnOutput, this);
    }
    ~VtermScreen() { vterm_free(vt_); }
    VtermScreen(const VtermScreen&) = delete;
    VtermScreen& operator=(const VtermScreen&) = delete;

    void Feed(const std::string& bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }

    char32_t Character(int column, int row) const {
        VTermScreenCell cell = Cell(column, row);
        // An empty cell holds 0 and reads as a blank; combining marks after the first code point
        // are dropped.
        return cell.chars[0] ? char32_t(cell.chars[0]) : U' ';
    }
    // Colours as 0xRRGGBB, or as the palette index when indexed is given.
    uint32_t Foreground(int column, int row, int* indexed = nullptr) const {
        VTermScreenCell cell = Cell(column, row);
        return Colour(cell.fg, indexed);
    }
    uint32_t Background(int column, int row, int* indexed = nullptr) const {
        VTermScreenCell cell = Cell(column, row);
        return Colour(cell.bg, indexed);
    }
    bool DefaultBackground(int column, int row) const {
        VTermScreenCell cell = Cell(column, row);
        return VTERM_COLOR_IS_DEFAULT_BG(&cell.bg);
    }
    void Cursor(int& column, int& row) const {
        VTermPos pos;
        vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
        column = pos.col, row = pos.row;
    }
    std::string replies;  // what the terminal answered (device attributes, reports)
    bool cursorVisible = true;
    int cursorShape = VTERM_PROP_CURSORSHAPE_BLOCK;
    bool cursorBlink = false;
    bool altScreen = false;

private:
    VTermScreenCell Cell(int column, int row) const {
        VTermScreenCell cell{};
        // VTermPos takes the row first, the reverse of this class's argument order.
        vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell);
        return cell;
    }
    uint32_t Colour(VTermColor colour, int* indexed) const {
        // Must be read before the conversion, which overwrites the colour with its RGB form; -1
        // means not a palette colour.
        if (indexed) *indexed = VTERM_COLOR_IS_INDEXED(&colour) ? colour.indexed.idx : -1;
        vterm_screen_convert_color_to_rgb(screen_, &colour);
        return uint32_t(colour.rgb.red) << 16 | uint32_t(colour.rgb.green) << 8 | colour.rgb.blue;
    }
    static void OnOutput(const char* bytes, size_t count, void* user) {
        // Replies pile up over several Feed calls until the caller clears them.
        static_cast<VtermScreen*>(user)->replies.append(bytes, count);
    }
    static int OnProp(VTermProp prop, VTermValue* value, void* user) {
        auto* self = static_cast<VtermScreen*>(user);
        switch (prop) {
        case VTERM_PROP_CURSORVISIBLE: self->cursorVisible = value->boolean; break;
        case VTERM_PROP_CURSORSHAPE: self->cursorShape = value->number; break;
        case VTERM_PROP_CURSORBLINK: self->cursorBlink = value->boolean; break;
        case VTERM_PROP_ALTSCREEN: self->altScreen = value->boolean; break;
        default: break;
        }
        // With 0 libvterm would take the property as refused and not apply it.
        return 1;
    }

    int rows_, columns_;
    VTerm* vt_;
    VTermScreen* screen_;
    VTermScreenCallbacks callbacks_;
};

}  // namespace bm14test
