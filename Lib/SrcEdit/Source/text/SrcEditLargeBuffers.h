#pragma once
// Buffers of a large file's text and line records. From a few megabytes on they are whole
// mappings of their own: the kernel may back them with huge pages, which makes filling hundreds
// of megabytes cost a few hundred page faults instead of tens of thousands, and growing one
// moves its pages instead of copying them.

#include <cstddef>
#include <memory>

// Raw bytes; `bytes` is the size asked for when the buffer was made or last resized. Null for
// zero bytes. Allocation failure raises std::bad_alloc.
void* AllocateLargeBuffer(size_t bytes);
// Keeps the first min(oldBytes, newBytes) bytes; the buffer may move.
void* ResizeLargeBuffer(void* buffer, size_t oldBytes, size_t newBytes);
void ReleaseLargeBuffer(void* buffer, size_t bytes);

// A text block that can be shared with readers on other threads.
std::shared_ptr<char[]> AllocateTextBuffer(size_t bytes);
