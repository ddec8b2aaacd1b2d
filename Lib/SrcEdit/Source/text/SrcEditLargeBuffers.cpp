// Large buffers as mappings of their own.

#include "SrcEdit/Source/text/SrcEditLargeBuffers.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sys/mman.h>

namespace {

// At and above this size a buffer is a mapping of its own.
constexpr size_t MappedBytes = 4u << 20;
constexpr size_t Page = 4096;

size_t MappingSize(size_t bytes)
{
    return (bytes + Page - 1) & ~(Page - 1);
}

void* Map(size_t bytes, bool populate = false)
{
    // why: populated, the pages of a block about to be written whole come in one call; faulted in
    // one by one, they made a large file's load cost half as much again on a machine whose
    // page faults are slow (a virtual machine's).
    void* p = ::mmap(nullptr, MappingSize(bytes), PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | (populate ? MAP_POPULATE : 0), -1, 0);
    if (p == MAP_FAILED)
        throw std::bad_alloc();
    // why: no huge-page advice. Where the kernel defragments only for advised mappings (the usual
    // setting), each advised fault waits for memory to be compacted on a machine whose memory the
    // file cache fills, which made the first paint of a 50 MB file 150 ms later.
    return p;
}

} // namespace

void* AllocateLargeBuffer(size_t bytes)
{
    if (bytes == 0)
        return nullptr;
    if (bytes >= MappedBytes)
        return Map(bytes);
    void* p = std::malloc(bytes);
    if (!p)
        throw std::bad_alloc();
    return p;
}

void* ResizeLargeBuffer(void* buffer, size_t oldBytes, size_t newBytes)
{
    if (!buffer)
        return AllocateLargeBuffer(newBytes);
    if (newBytes == 0) {
        ReleaseLargeBuffer(buffer, oldBytes);
        return nullptr;
    }
    const bool wasMapped = oldBytes >= MappedBytes;
    const bool mapped = newBytes >= MappedBytes;
    if (!wasMapped && !mapped) {
        void* p = std::realloc(buffer, newBytes);
        if (!p)
            throw std::bad_alloc();
        return p;
    }
    if (wasMapped && mapped) {
        void* p = ::mremap(buffer, MappingSize(oldBytes), MappingSize(newBytes), MREMAP_MAYMOVE);
        if (p == MAP_FAILED)
            throw std::bad_alloc();
        return p;
    }
    void* p = AllocateLargeBuffer(newBytes);
    std::memcpy(p, buffer, std::min(oldBytes, newBytes));
    ReleaseLargeBuffer(buffer, oldBytes);
    return p;
}

void ReleaseLargeBuffer(void* buffer, size_t bytes)
{
    if (!buffer)
        return;
    if (bytes >= MappedBytes)
        ::munmap(buffer, MappingSize(bytes));
    else
        std::free(buffer);
}

std::shared_ptr<char[]> AllocateTextBuffer(size_t bytes, bool filled)
{
    if (bytes < MappedBytes)
        return std::make_shared_for_overwrite<char[]>(bytes);
    return std::shared_ptr<char[]>(static_cast<char*>(Map(bytes, filled)),
                                   [bytes](char* p) { ::munmap(p, MappingSize(bytes)); });
}
