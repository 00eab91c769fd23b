/*
 * Tests the largest free block before allocating, so an oversized request and a failed allocation
 * share one exit path.
 */
#include "archive/allocate.h"

#include "platform/vpc.h"

namespace archive {

void* AllocateOrQuit(uint16_t size) {
    void* block = vpc::MaxAvail() < size ? nullptr : vpc::HeapAllocate(size);
    if (!block) {
        vpc::SetVideoMode(vpc::kModeText);
        vpc::ConsoleWriteLine(kOutOfMemoryMessage);
        vpc::Halt(0);
    }
    return block;
}

}  // namespace archive
