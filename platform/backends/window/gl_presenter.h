// The window's picture drawn with OpenGL (2.1 or ES 2): in graphics modes
// the GPU is given the palette indices of the rows that changed and the
// 256 colours, and a fragment shader looks each pixel's colour up and
// scales the picture sharply (sharp_scale.h, the same taps and rounding as
// the CPU's); text mode's host pixels are drawn by the same scaling. The
// notice is a texture of its own drawn over the picture.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>

#include "platform/render.h"

namespace vpc {

class GlPresenter {
public:
    // A context on the window (created with SDL_WINDOW_OPENGL), ES 2 when
    // `es`; nullptr, with nothing left behind, when the context, a function
    // or a shader is not to be had.
    static std::unique_ptr<GlPresenter> Open(SDL_Window* window, bool es, std::string& error);
    ~GlPresenter();
    GlPresenter(const GlPresenter&) = delete;
    GlPresenter& operator=(const GlPresenter&) = delete;

    void DrawableSize(int& width, int& height) const;

    // The displayed indices: rows [firstRow, firstRow + rowCount) of a
    // picture width x height (every row when the size is new).
    void UploadIndices(int width, int height, int firstRow, int rowCount, const uint8_t* rows);
    void UploadPalette(const uint32_t palette[256]);
    // Host pixels (text mode): the part `dirty` of the frame.
    void UploadPixels(const Frame& frame, ScreenRect dirty);
    void UploadNotice(const Frame& notice);

    // Clears the window to black, draws the picture (indexed or host pixels)
    // scaled into `destination`, the notice (when `notice` is given) into
    // its box, and shows the result.
    void Draw(bool indexed, SDL_Rect destination, const SDL_Rect* notice);

    struct Gl;

private:
    GlPresenter() = default;
    bool Init(std::string& error);
    void DrawOnce(bool indexed, SDL_Rect destination, const SDL_Rect* notice, int width, int height);

    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    bool es_ = false;
    std::unique_ptr<Gl> gl_;
    unsigned indexTexture_ = 0, paletteTexture_ = 0, pixelTexture_ = 0, noticeTexture_ = 0;
    unsigned pictureProgram_ = 0, noticeProgram_ = 0;
    int drawnWidth_ = -1, drawnHeight_ = -1;
    int indexWidth_ = 0, indexHeight_ = 0, pixelWidth_ = 0, pixelHeight_ = 0, noticeWidth_ = 0, noticeHeight_ = 0;
    int pictureDestination_ = -1, pictureSource_ = -1, pictureIndexed_ = -1, pictureDrawableHeight_ = -1;
    int pictureIndices_ = -1, picturePalette_ = -1, picturePixels_ = -1, noticeSampler_ = -1;
};

}  // namespace vpc
