// The line structure of an article member: a line ends at CR; LF bytes right
// after a CR belong to the line end; any other LF is a line byte. Only the
// first 255 bytes of a line are kept. The state carries over between blocks,
// so a member split into blocks anywhere gives the same lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace archive {

inline constexpr int kStoredLineCapacity = 255;
// At most this many lines of a member are loaded (the count is 16-bit); the
// builder refuses longer articles.
inline constexpr int16_t kMaxArticleLines = 32767;

struct LineSplitter {
    uint8_t line[kStoredLineCapacity];
    int length = 0;        // bytes kept of the open line
    bool afterCR = false;  // the previous byte ended a line (or was a skipped LF)

    // Calls complete(const uint8_t* bytes, int length) for every line that a
    // CR in `data` ends.
    template <typename Complete>
    void Feed(const uint8_t* data, size_t size, Complete&& complete) {
        size_t i = 0;
        while (i < size) {
            if (afterCR) {
                if (data[i] == 10) {
                    ++i;
                    continue;
                }
                afterCR = false;
            }
            const void* cr = std::memchr(data + i, 13, size - i);
            size_t end = cr ? size_t(static_cast<const uint8_t*>(cr) - data) : size;
            if (cr && length == 0) {
                // The whole line lies in this block: no copy needed.
                const size_t kept = end - i < size_t(kStoredLineCapacity) ? end - i : size_t(kStoredLineCapacity);
                complete(data + i, int(kept));
            } else {
                Append(data + i, end - i);
                if (!cr) return;
                complete(static_cast<const uint8_t*>(line), length);
                length = 0;
            }
            afterCR = true;
            i = end + 1;
        }
    }

    // The end of the member: a last line without CR is completed too.
    template <typename Complete>
    void Finish(Complete&& complete) {
        if (length > 0) complete(static_cast<const uint8_t*>(line), length);
        length = 0;
        afterCR = false;
    }

private:
    void Append(const uint8_t* bytes, size_t count) {
        size_t room = size_t(kStoredLineCapacity - length);
        if (count > room) count = room;
        std::memcpy(line + length, bytes, count);
        length += int(count);
    }
};

}  // namespace archive
