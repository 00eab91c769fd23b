// The window's picture drawn with OpenGL (gl_presenter.h). GL is reached
// through SDL_GL_GetProcAddress only: nothing of libGL is linked.
#include "platform/backends/window/gl_presenter.h"

#include <SDL_opengl.h>

#include <type_traits>

namespace vpc {

// The GL functions the presenter calls.
struct GlPresenter::Gl {
    // The pointers have no value until Load fills them. The PFN types come from GL's extension
    // header, which starts after GL 1.1, so the older functions have their signatures written out
    // here.
    PFNGLACTIVETEXTUREPROC ActiveTexture;
    PFNGLATTACHSHADERPROC AttachShader;
    PFNGLBINDATTRIBLOCATIONPROC BindAttribLocation;
    void(APIENTRY* BindTexture)(GLenum, GLuint);
    void(APIENTRY* Clear)(GLbitfield);
    void(APIENTRY* ClearColor)(GLfloat, GLfloat, GLfloat, GLfloat);
    PFNGLCOMPILESHADERPROC CompileShader;
    PFNGLCREATEPROGRAMPROC CreateProgram;
    PFNGLCREATESHADERPROC CreateShader;
    PFNGLDELETEPROGRAMPROC DeleteProgram;
    PFNGLDELETESHADERPROC DeleteShader;
    void(APIENTRY* DeleteTextures)(GLsizei, const GLuint*);
    void(APIENTRY* Disable)(GLenum);
    void(APIENTRY* DrawArrays)(GLenum, GLint, GLsizei);
    PFNGLENABLEVERTEXATTRIBARRAYPROC EnableVertexAttribArray;
    void(APIENTRY* GenTextures)(GLsizei, GLuint*);
    PFNGLGETPROGRAMINFOLOGPROC GetProgramInfoLog;
    PFNGLGETPROGRAMIVPROC GetProgramiv;
    PFNGLGETSHADERINFOLOGPROC GetShaderInfoLog;
    PFNGLGETSHADERIVPROC GetShaderiv;
    PFNGLGETUNIFORMLOCATIONPROC GetUniformLocation;
    PFNGLLINKPROGRAMPROC LinkProgram;
    void(APIENTRY* PixelStorei)(GLenum, GLint);
    PFNGLSHADERSOURCEPROC ShaderSource;
    void(APIENTRY* TexImage2D)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*);
    void(APIENTRY* TexParameteri)(GLenum, GLenum, GLint);
    void(APIENTRY* TexSubImage2D)(GLenum, GLint, GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, const void*);
    PFNGLUNIFORM1FPROC Uniform1f;
    PFNGLUNIFORM1IPROC Uniform1i;
    PFNGLUNIFORM2FPROC Uniform2f;
    PFNGLUNIFORM4FPROC Uniform4f;
    PFNGLUSEPROGRAMPROC UseProgram;
    PFNGLVERTEXATTRIBPOINTERPROC VertexAttribPointer;
    void(APIENTRY* Viewport)(GLint, GLint, GLsizei, GLsizei);

    // Looks up every pointer by name and goes on after a failure, so false means that at least one
    // is null. The lookup needs a current context, which Open makes before it calls Init.
    bool Load() {
        bool ok = true;
        // The type of the cast is taken from the field passed in, so a pointer cannot be cast to
        // another field's signature. A field added above needs its own line below, or it stays
        // unset without Load noticing.
        auto get = [&](auto& function, const char* name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(SDL_GL_GetProcAddress(name));
            ok &= function != nullptr;
        };
        get(ActiveTexture, "glActiveTexture");
        get(AttachShader, "glAttachShader");
        get(BindAttribLocation, "glBindAttribLocation");
        get(BindTexture, "glBindTexture");
        get(Clear, "glClear");
        get(ClearColor, "glClearColor");
        get(CompileShader, "glCompileShader");
        get(CreateProgram, "glCreateProgram");
        get(CreateShader, "glCreateShader");
        get(DeleteProgram, "glDeleteProgram");
        get(DeleteShader, "glDeleteShader");
        get(DeleteTextures, "glDeleteTextures");
        get(Disable, "glDisable");
        get(DrawArrays, "glDrawArrays");
        get(EnableVertexAttribArray, "glEnableVertexAttribArray");
        get(GenTextures, "glGenTextures");
        get(GetProgramInfoLog, "glGetProgramInfoLog");
        get(GetProgramiv, "glGetProgramiv");
        get(GetShaderInfoLog, "glGetShaderInfoLog");
        get(GetShaderiv, "glGetShaderiv");
        get(GetUniformLocation, "glGetUniformLocation");
        get(LinkProgram, "glLinkProgram");
        get(PixelStorei, "glPixelStorei");
        get(ShaderSource, "glShaderSource");
        get(TexImage2D, "glTexImage2D");
        get(TexParameteri, "glTexParameteri");
        get(TexSubImage2D, "glTexSubImage2D");
        get(Uniform1f, "glUniform1f");
        get(Uniform1i, "glUniform1i");
        get(Uniform2f, "glUniform2f");
        get(Uniform4f, "glUniform4f");
        get(UseProgram, "glUseProgram");
        get(VertexAttribPointer, "glVertexAttribPointer");
        get(Viewport, "glViewport");
        return ok;
    }
};

namespace {

// Link binds these numbers in both programs, so DrawOnce can set up its arrays the same way
// whichever program draws.
constexpr GLuint kPosition = 0, kCorner = 1;  // the vertex attributes

// Positions arrive already in clip coordinates. The text has no #version line, as Compile puts the
// one for the GL flavour in front. Only the notice shader reads uv; the picture shader works from
// gl_FragCoord.
const char* const kVertexShader = R"(
attribute vec2 position;
attribute vec2 corner;
varying vec2 uv;
void main() {
    uv = corner;
    gl_Position = vec4(position, 0.0, 1.0);
}
)";

// Each host pixel of the destination computes its taps as SharpScaleTaps
// does (whole numbers in floats, exact; the half added before each floor
// keeps a quotient that is a whole number from falling below it), fetches
// its two or four source pixels, and blends them as SharpScale does, each
// channel rounded down to a whole value at each step.
const char* const kPictureShader = R"(
uniform sampler2D indices;
uniform sampler2D palette;
uniform sampler2D pixels;
uniform float indexed;
uniform vec4 destination;
uniform vec2 source;
uniform float drawableHeight;

vec2 Tap(float i, float size, float shown) {
    if (shown >= size) {
        float a = floor((i * size + 0.5) / shown);
        float past = (i + 1.0) * size - (a + 1.0) * shown;
        float w = 0.0;
        if (past > 0.0 && a + 1.0 < size) w = floor((past * 256.0 + floor(size / 2.0) + 0.5) / size);
        return vec2(a, clamp(w, 0.0, 256.0));
    }
    float p = clamp((i + 0.5) * size / shown - 0.5, 0.0, size - 1.0);
    float a = floor(p);
    float w = a + 1.0 >= size ? 0.0 : floor((p - a) * 256.0 + 0.5);
    return vec2(a, clamp(w, 0.0, 256.0));
}

vec3 Colour(float x, float y) {
    vec2 at = (vec2(x, y) + 0.5) / source;
    if (indexed > 0.5) {
        float index = floor(texture2D(indices, at).r * 255.0 + 0.5);
        return floor(texture2D(palette, vec2((index + 0.5) / 256.0, 0.5)).rgb * 255.0 + 0.5);
    }
    return floor(texture2D(pixels, at).bgr * 255.0 + 0.5);
}

vec3 Blend(vec3 a, vec3 b, float w) {
    return floor((a * (256.0 - w) + b * w) / 256.0);
}

void main() {
    float i = floor(gl_FragCoord.x) - destination.x;
    float j = drawableHeight - 1.0 - floor(gl_FragCoord.y) - destination.y;
    vec2 column = Tap(i, source.x, destination.z);
    vec2 row = Tap(j, source.y, destination.w);
    float next = min(column.x + 1.0, source.x - 1.0);
    float below = min(row.x + 1.0, source.y - 1.0);
    vec3 p = Blend(Colour(column.x, row.x), Colour(next, row.x), column.y);
    if (row.y > 0.0) p = Blend(p, Blend(Colour(column.x, below), Colour(next, below), column.y), row.y);
    gl_FragColor = vec4(p / 255.0, 1.0);
}
)";

// The notice is uploaded as the pixels are, with blue in the first byte, so .bgr puts the channels
// back in order. Its own alpha is dropped and the box covers the picture fully.
const char* const kNoticeShader = R"(
uniform sampler2D notice;
varying vec2 uv;
void main() {
    gl_FragColor = vec4(texture2D(notice, uv).bgr, 1.0);
}
)";

}  // namespace

std::unique_ptr<GlPresenter> GlPresenter::Open(SDL_Window* window, bool es, std::string& error) {
    std::unique_ptr<GlPresenter> presenter(new GlPresenter());
    presenter->window_ = window;
    presenter->es_ = es;
    // Attributes act only on contexts created after them, so they come before
    // SDL_GL_CreateContext. A profile of 0 asks for no particular one, which leaves desktop GL 2.1
    // its client-side vertex arrays; DrawOnce depends on them.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, es ? SDL_GL_CONTEXT_PROFILE_ES : 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, es ? 0 : 1);
    presenter->context_ = SDL_GL_CreateContext(window);
    if (!presenter->context_) {
        error = SDL_GetError();
        return nullptr;
    }
    SDL_GL_SetSwapInterval(0);  // the backend paces its presents itself
    // On failure the unique_ptr destroys the half-built presenter, and the destructor takes away
    // whatever Init had made so far, the context included.
    if (!presenter->Init(error)) return nullptr;
    return presenter;
}

// Copes with a presenter at any stage of Open. The window is not destroyed here and has to outlive
// the presenter: WindowBackend resets gl_ before it destroys the window.
GlPresenter::~GlPresenter() {
    if (!context_) return;
    // GL deletes objects of the current context, so ours must be current before any name is
    // deleted.
    SDL_GL_MakeCurrent(window_, context_);
    if (gl_) {
        // Names still 0 were never made and are skipped. After a failed Load all of them are 0, so
        // no pointer that may be null gets called.
        for (unsigned* texture : {&indexTexture_, &paletteTexture_, &pixelTexture_, &noticeTexture_}) {
            if (*texture) gl_->DeleteTextures(1, texture);
        }
        if (pictureProgram_) gl_->DeleteProgram(pictureProgram_);
        if (noticeProgram_) gl_->DeleteProgram(noticeProgram_);
    }
    SDL_GL_DeleteContext(context_);
}

namespace {

// Returns the shader's name, or 0 with the compiler's log in `error` and nothing left to delete.
GLuint Compile(const GlPresenter::Gl& gl, GLenum kind, bool es, const char* body, std::string& error) {
    // #version has to come before everything else, hence a string of its own. ES fragment shaders
    // have no default float precision, and the taps need highp: at host column 1919 of 1920 with a
    // source width of 640, i * size is 1,228,160, which a 32-bit float holds exactly (whole
    // numbers up to 16,777,216).
    const char* head = kind == GL_FRAGMENT_SHADER ? (es ? "#version 100\nprecision highp float;\n" : "#version 120\n")
                                                  : (es ? "#version 100\n" : "#version 120\n");
    const char* parts[] = {head, body};
    GLuint shader = gl.CreateShader(kind);
    gl.ShaderSource(shader, 2, parts, nullptr);
    gl.CompileShader(shader);
    GLint ok = 0;
    gl.GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[512] = {};
        gl.GetShaderInfoLog(shader, sizeof log, nullptr, log);
        error = std::string("shader: ") + log;
        gl.DeleteShader(shader);
        return 0;
    }
    return shader;
}

// Builds a program from the shared vertex shader and the given fragment shader. Returns 0 with
// `error` set on failure, after deleting what it had made.
GLuint Link(const GlPresenter::Gl& gl, bool es, const char* fragment, std::string& error) {
    GLuint vertexShader = Compile(gl, GL_VERTEX_SHADER, es, kVertexShader, error);
    if (!vertexShader) return 0;
    GLuint fragmentShader = Compile(gl, GL_FRAGMENT_SHADER, es, fragment, error);
    if (!fragmentShader) {
        gl.DeleteShader(vertexShader);
        return 0;
    }
    GLuint program = gl.CreateProgram();
    gl.AttachShader(program, vertexShader);
    gl.AttachShader(program, fragmentShader);
    // Attribute locations take effect at the next link, so they are bound before LinkProgram.
    gl.BindAttribLocation(program, kPosition, "position");
    gl.BindAttribLocation(program, kCorner, "corner");
    gl.LinkProgram(program);
    // Once flagged, the shaders go when their program is deleted, so the destructor needs to keep
    // track of the programs only.
    gl.DeleteShader(vertexShader);  // kept while attached
    gl.DeleteShader(fragmentShader);
    GLint ok = 0;
    gl.GetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[512] = {};
        gl.GetProgramInfoLog(program, sizeof log, nullptr, log);
        error = std::string("shader program: ") + log;
        gl.DeleteProgram(program);
        return 0;
    }
    return program;
}

}  // namespace

// The order matters: the functions come first, then the programs, then the uniform locations that
// exist only after linking, then the textures. What is set here stays for the life of the context.
bool GlPresenter::Init(std::string& error) {
    gl_ = std::make_unique<Gl>();
    if (!gl_->Load()) {
        error = "an OpenGL function is missing";
        return false;
    }
    const Gl& gl = *gl_;
    pictureProgram_ = Link(gl, es_, kPictureShader, error);
    // The second link is not tried after a failed first one, so `error` keeps the first failure's
    // text.
    noticeProgram_ = pictureProgram_ ? Link(gl, es_, kNoticeShader, error) : 0;
    if (!pictureProgram_ || !noticeProgram_) return false;
    pictureIndices_ = gl.GetUniformLocation(pictureProgram_, "indices");
    picturePalette_ = gl.GetUniformLocation(pictureProgram_, "palette");
    picturePixels_ = gl.GetUniformLocation(pictureProgram_, "pixels");
    pictureIndexed_ = gl.GetUniformLocation(pictureProgram_, "indexed");
    pictureDestination_ = gl.GetUniformLocation(pictureProgram_, "destination");
    pictureSource_ = gl.GetUniformLocation(pictureProgram_, "source");
    pictureDrawableHeight_ = gl.GetUniformLocation(pictureProgram_, "drawableHeight");
    noticeSampler_ = gl.GetUniformLocation(noticeProgram_, "notice");
    // The position in this array is the texture unit: 0 indices, 1 palette, 2 pixels, 3 notice.
    // The sampler uniforms below and the ActiveTexture calls in the Upload methods use the same
    // numbers, so change them together.
    unsigned* textures[] = {&indexTexture_, &paletteTexture_, &pixelTexture_, &noticeTexture_};
    for (int unit = 0; unit < 4; ++unit) {
        gl.GenTextures(1, textures[unit]);
        gl.ActiveTexture(GL_TEXTURE0 + unit);
        gl.BindTexture(GL_TEXTURE_2D, *textures[unit]);
        // The default minifying filter wants mipmaps, and without them the texture would not be
        // complete. Smoothing would also spoil indices: halfway between colours 2 and 4 it would
        // give 3, an unrelated colour.
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        // ES 2 samples textures whose sides are not powers of two, such as 320x200, only with
        // clamped edges and no mipmaps.
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    // Each texture stays bound to its own unit.
    gl.UseProgram(pictureProgram_);
    // Uniform calls write to the program in use, and the value stays with that program, so the
    // samplers are set only once.
    gl.Uniform1i(pictureIndices_, 0);
    gl.Uniform1i(picturePalette_, 1);
    gl.Uniform1i(picturePixels_, 2);
    gl.UseProgram(noticeProgram_);
    gl.Uniform1i(noticeSampler_, 3);
    // Rows of indices are packed one byte per pixel. With the default alignment of 4, rows of a
    // width such as 5 would be read as 8 bytes apart.
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl.Disable(GL_BLEND);
    gl.Disable(GL_DEPTH_TEST);
    return true;
}

void GlPresenter::DrawableSize(int& width, int& height) const { SDL_GL_GetDrawableSize(window_, &width, &height); }

// `rows` points at row firstRow, not at the start of the picture, with width bytes per row.
void GlPresenter::UploadIndices(int width, int height, int firstRow, int rowCount, const uint8_t* rows) {
    const Gl& gl = *gl_;
    gl.ActiveTexture(GL_TEXTURE0);
    if (width != indexWidth_ || height != indexHeight_) {
        indexWidth_ = width, indexHeight_ = height;
        // New storage has undefined contents, so the caller must pass every row when the size
        // changes. Index 7 is sampled as 7/255, and the shader multiplies by 255 and rounds to get
        // 7 again.
        gl.TexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE, width, height, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE, nullptr);
    }
    if (rowCount > 0) {
        gl.TexSubImage2D(GL_TEXTURE_2D, 0, 0, firstRow, width, rowCount, GL_LUMINANCE, GL_UNSIGNED_BYTE, rows);
    }
}

// Shifts take the channels out, so the host's byte order does not matter: 0x00AA5500 becomes 170,
// 85, 0, 255. The shader finds colour k at (k + 0.5) / 256, the middle of its texel.
void GlPresenter::UploadPalette(const uint32_t palette[256]) {
    uint8_t rgba[256 * 4];
    for (int i = 0; i < 256; ++i) {
        rgba[i * 4] = uint8_t(palette[i] >> 16);
        rgba[i * 4 + 1] = uint8_t(palette[i] >> 8);
        rgba[i * 4 + 2] = uint8_t(palette[i]);
        rgba[i * 4 + 3] = 255;
    }
    const Gl& gl = *gl_;
    gl.ActiveTexture(GL_TEXTURE1);
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 256, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
}

// 0xAARRGGBB in memory is B, G, R, A: uploaded as RGBA, read back swizzled.
void GlPresenter::UploadPixels(const Frame& frame, ScreenRect dirty) {
    const Gl& gl = *gl_;
    gl.ActiveTexture(GL_TEXTURE2);
    if (frame.width != pixelWidth_ || frame.height != pixelHeight_) {
        pixelWidth_ = frame.width, pixelHeight_ = frame.height;
        gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, frame.width, frame.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        // The new storage holds nothing yet, so the whole frame is sent whatever the caller
        // marked. The test for an empty part comes after this for the same reason.
        dirty = ScreenRect{0, 0, frame.width, frame.height};
    }
    if (dirty.width <= 0 || dirty.height <= 0) return;
    // Whole rows: ES 2 has no row length to skip by.
    gl.TexSubImage2D(GL_TEXTURE_2D, 0, 0, dirty.y, frame.width, dirty.height, GL_RGBA, GL_UNSIGNED_BYTE,
                     frame.pixels.data() + size_t(dirty.y) * frame.width);
}

void GlPresenter::UploadNotice(const Frame& notice) {
    const Gl& gl = *gl_;
    gl.ActiveTexture(GL_TEXTURE3);
    noticeWidth_ = notice.width, noticeHeight_ = notice.height;
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, notice.width, notice.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                  notice.pixels.data());
}

// The sizes start at -1, so the first call counts as resized too. Each pass ends in its own swap,
// which is what lets the second one reach a buffer of the new size.
void GlPresenter::Draw(bool indexed, SDL_Rect destination, const SDL_Rect* notice) {
    int width, height;
    DrawableSize(width, height);
    // After a change of size the first frame may still go to a buffer of the
    // old size (a software driver learns the new one at a swap): the frame
    // is drawn twice then.
    const bool resized = width != drawnWidth_ || height != drawnHeight_;
    drawnWidth_ = width, drawnHeight_ = height;
    for (int pass = resized ? 2 : 1; pass > 0; --pass) DrawOnce(indexed, destination, notice, width, height);
}

void GlPresenter::DrawOnce(bool indexed, SDL_Rect destination, const SDL_Rect* notice, int width, int height) {
    const Gl& gl = *gl_;
    gl.Viewport(0, 0, width, height);
    gl.ClearColor(0, 0, 0, 1);
    gl.Clear(GL_COLOR_BUFFER_BIT);
    // A window without area would divide by zero in the quad; it is only cleared and swapped.
    if (width > 0 && height > 0) {
        // The quad of a rectangle (top-left origin, drawable pixels) in GL's
        // coordinates, with the texture's corners.
        auto quad = [&](const SDL_Rect& r, GLuint program) {
            // In a drawable 1000 wide, x 250 and width 500 give -0.5 and 0.5. The y axis is turned
            // over, as GL counts upwards: at height 800, y 200 and height 400 give 0.5 and -0.5.
            const float x0 = 2.0f * float(r.x) / float(width) - 1, x1 = 2.0f * float(r.x + r.w) / float(width) - 1;
            const float y0 = 1 - 2.0f * float(r.y) / float(height), y1 = 1 - 2.0f * float(r.y + r.h) / float(height);
            // Top left, top right, bottom left, bottom right: the order in which a strip of two
            // triangles fills the rectangle. Corner (0, 0) is the first row uploaded, so the
            // picture stands upright.
            const float positions[] = {x0, y0, x1, y0, x0, y1, x1, y1};
            const float corners[] = {0, 0, 1, 0, 0, 1, 1, 1};
            gl.UseProgram(program);
            // No buffer object is bound, so GL reads these local arrays directly, and does so in
            // DrawArrays. They must live until that call.
            gl.VertexAttribPointer(kPosition, 2, GL_FLOAT, GL_FALSE, 0, positions);
            gl.VertexAttribPointer(kCorner, 2, GL_FLOAT, GL_FALSE, 0, corners);
            gl.EnableVertexAttribArray(kPosition);
            gl.EnableVertexAttribArray(kCorner);
            gl.DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        };
        // Sizes are 0 until the matching upload has been made, and the picture is then left out.
        const int sourceWidth = indexed ? indexWidth_ : pixelWidth_;
        const int sourceHeight = indexed ? indexHeight_ : pixelHeight_;
        if (destination.w > 0 && destination.h > 0 && sourceWidth > 0 && sourceHeight > 0) {
            gl.UseProgram(pictureProgram_);
            gl.Uniform1f(pictureIndexed_, indexed ? 1.0f : 0.0f);
            // The shader counts host pixels from this corner. With 640 source columns shown over
            // 960, host column 1 has a = 0, past = 1280 - 960 = 320 and w = floor(82240.5 / 640) =
            // 128: half of source column 0, half of column 1.
            gl.Uniform4f(pictureDestination_, float(destination.x), float(destination.y), float(destination.w),
                         float(destination.h));
            gl.Uniform2f(pictureSource_, float(sourceWidth), float(sourceHeight));
            // gl_FragCoord counts rows from the bottom. At height 800 the top row has floor(y) =
            // 799, and 800 - 1 - 799 gives row 0.
            gl.Uniform1f(pictureDrawableHeight_, float(height));
            quad(destination, pictureProgram_);
        }
        // Drawn after the picture so that it lies on top.
        if (notice && noticeWidth_ > 0) quad(*notice, noticeProgram_);
    }
    // The back buffer's contents are undefined after a swap, so each pass clears and draws
    // everything again, even when few rows changed.
    SDL_GL_SwapWindow(window_);
}

}  // namespace vpc
