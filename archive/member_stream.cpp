/*
 * Reads one member as a bounded stream, from the archive file or from memory. Position and size
 * count from the member's first byte; only file seeks add its offset. Failed opens and seeks, and
 * short reads in Read, go through Fail, which raises a run-time error or shrinks the size to the
 * position so that nothing remains. Close a stream before opening it again, since opening
 * overwrites the handle.
 */
#include "archive/member_stream.h"

#include <cstring>

#include "archive/archive.h"
#include "platform/vpc.h"

namespace archive {

namespace {
constexpr int kFileNotFound = 2;
constexpr int kReadError = 100;
constexpr int kFileNotOpen = 103;
}  // namespace

void MemberStream::Open(std::string_view name, MissingMember missing, ReadFailure failure) {
    *this = MemberStream{};
    failure_ = failure;
    uint16_t index = 0;
    switch (missing) {
        case MissingMember::TextModeThenEnd:
            index = OpenMember(file_, name);  // the file stands at the member
            break;
        case MissingMember::End:
            index = FindMember(name);
            if (index == 0) vpc::Halt(0);
            file_ = vpc::FileOpenRead(ArchiveFileName);
            break;
        case MissingMember::EndOnceOpen:
            file_ = vpc::FileOpenRead(ArchiveFileName);
            if (file_ < 0) Fail(kFileNotFound);
            index = FindMember(name);
            if (index == 0) {
                if (file_ >= 0) vpc::FileClose(file_);
                vpc::Halt(0);
            }
            break;
    }
    const ArchiveEntry& entry = Directory.entries[index];
    offset_ = entry.offset;
    size_ = entry.size;
    if (file_ < 0) {
        // The size was just taken from the directory; with the position still 0, Fail cuts it back
        // to 0 when failures end the member.
        Fail(kFileNotFound);
    } else if (missing != MissingMember::TextModeThenEnd && !vpc::FileSeek(file_, offset_)) {
        Fail(kReadError);
    }
}

void MemberStream::OpenMemory(const uint8_t* bytes, int32_t size) {
    *this = MemberStream{};
    memory_ = bytes;
    size_ = size > 0 ? size : 0;
}

void MemberStream::Close() {
    const bool closed = file_ < 0 || vpc::FileClose(file_);
    // Cleared before an error is raised, so a second Close finds no open file.
    file_ = -1;
    if (!closed && failure_ == ReadFailure::RunTimeError) vpc::RunTimeError(kFileNotOpen);
}

void MemberStream::Fail(int number) {
    if (failure_ == ReadFailure::RunTimeError) vpc::RunTimeError(number);
    size_ = position_;  // the member ends here
}

int32_t MemberStream::Read(uint8_t* into, int32_t count) {
    if (count > Remaining()) count = Remaining();
    if (count <= 0) return 0;
    if (memory_) {
        std::memcpy(into, memory_ + position_, size_t(count));
        position_ += count;
        return count;
    }
    const int32_t got = file_ >= 0 ? vpc::FileRead(file_, into, count) : -1;
    if (got < count) {
        // Bytes that did arrive are counted first, because Fail ends the member at the position:
        // 60 of 100 bytes read at position 200 make the size 260.
        position_ += got > 0 ? got : 0;
        Fail(kReadError);
        return got > 0 ? got : 0;
    }
    position_ += got;
    return got;
}

void MemberStream::ReadZeroFilled(uint8_t* into, int32_t count) {
    if (count <= 0) return;
    const int32_t got = Read(into, count);
    std::memset(into + got, 0, size_t(count - got));
}

int32_t MemberStream::ReadOn(uint8_t* into, int32_t count) {
    if (count <= 0) return 0;
    int32_t got = 0;
    if (memory_) {
        got = count < Remaining() ? count : Remaining();  // nothing follows in memory
        if (got > 0) std::memcpy(into, memory_ + position_, size_t(got));
    } else if (file_ >= 0) {
        got = vpc::FileRead(file_, into, count);
    }
    if (got < 0) got = 0;
    // In a file the position may pass size_ here; Remaining is then negative and Read returns 0
    // until a Seek back.
    position_ += got;
    return got;
}

void MemberStream::Seek(int32_t position) {
    if (position < 0) position = 0;
    if (position > size_) position = size_;
    if (!memory_ && file_ >= 0 && !vpc::FileSeek(file_, offset_ + position)) {
        // The old position still stands, so that is where Fail ends the member.
        Fail(kReadError);
        return;
    }
    position_ = position;
}

}  // namespace archive
