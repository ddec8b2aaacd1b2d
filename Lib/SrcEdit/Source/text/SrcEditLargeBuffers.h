#pragma once
// Buffers of a large file's text and line records. From a few megabytes on they are whole
// mappings of their own: growing one moves its pages instead of copying them, and freeing one
// gives its memory back at once.

#include <cstddef>
#include <limits>
#include <memory>
#include <new>

// Raw bytes; `bytes` is the size asked for when the buffer was made or last resized. Null for
// zero bytes. Allocation failure raises std::bad_alloc.
void* AllocateLargeBuffer(size_t bytes);
// Keeps the first min(oldBytes, newBytes) bytes; the buffer may move.
void* ResizeLargeBuffer(void* buffer, size_t oldBytes, size_t newBytes);
void ReleaseLargeBuffer(void* buffer, size_t bytes);

// A text block that can be shared with readers on other threads. With `filled` the caller
// writes every byte straight away: a large block's pages are then made in one step, not one
// page fault at a time as the bytes arrive.
std::shared_ptr<char[]> AllocateTextBuffer(size_t bytes, bool filled = false);

// A standard allocator whose large arrays are such buffers: a hash map sized for millions of
// entries gets its bucket array as a mapping of its own, given back whole when the map goes.
// Small allocations, such as a map's nodes, come from the heap as with std::allocator.
template <typename T>
class TLargeBufferAllocator {
public:
    static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
    using value_type = T;

    TLargeBufferAllocator() = default;
    template <typename U>
    TLargeBufferAllocator(const TLargeBufferAllocator<U>&) noexcept
    {
    }

    T* allocate(size_t count)
    {
        if (count > std::numeric_limits<size_t>::max() / sizeof(T))
            throw std::bad_array_new_length();
        return static_cast<T*>(AllocateLargeBuffer(count * sizeof(T)));
    }
    void deallocate(T* p, size_t count) noexcept { ReleaseLargeBuffer(p, count * sizeof(T)); }

    template <typename U>
    bool operator==(const TLargeBufferAllocator<U>&) const noexcept
    {
        return true;
    }
};
