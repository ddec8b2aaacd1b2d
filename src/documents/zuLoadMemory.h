#pragma once
// Whether a file's text fits in the memory the program may still take, checked before a load:
// a file larger than that is refused with a message that names it and the sizes, instead of
// failing deep inside the load or taking the machine's memory first.

#include <cstdint>
#include <string>
#include <string_view>

class TStream;

// The memory a load of `size` bytes of text needs: the text and the records of its lines.
std::int64_t MemoryToLoad(std::int64_t size);

// The memory this process may still take: the system's available memory, bounded by the
// process's address-space limit and its control group's memory limit where they are set; -1
// when the system tells nothing.
std::int64_t AvailableMemory();

// What the system's files say, for AvailableMemory: MemAvailable of /proc/meminfo in bytes; the
// room under a control group's memory.max given its memory.current; -1 when they do not tell.
std::int64_t MemAvailableOf(std::string_view meminfo);
std::int64_t CgroupRoomOf(std::string_view memoryMax, std::string_view memoryCurrent);

// Raises EOutOfMemory naming the file and the sizes when `size` bytes of text need more than
// `available` bytes (nothing when `available` is unknown, -1).
void CheckRoomToLoad(const std::string& fileName, std::int64_t size, std::int64_t available);
// Raises EOutOfMemory "Not enough memory to open file ..." naming the file and its size.
[[noreturn]] void RaiseNoRoomToLoad(const std::string& fileName, std::int64_t size, std::int64_t available = -1);

// The memory a load of a text of `size` bytes in `lines` lines needs: the text and a record per
// line, which is what short lines cost (a file of empty lines needs 19 times its size).
std::int64_t MemoryToLoad(std::int64_t size, std::int64_t lines);
// What a load of the text of `bytes` needs, from one pass that counts its lines (LF, CR LF or a
// lone CR end one). The pass stops as soon as the need passes `available` (when known); the
// result is then more than `available` and `whole` is false.
std::int64_t MemoryToLoad(TStream& bytes, std::int64_t available, bool& whole);
// Raises EFOpenError naming the file, its size and its real need when the text of `bytes` needs
// more than `available` bytes; returns the need (at least the size alone when `available` is
// unknown). The stream's position goes back to its start.
std::int64_t CheckRoomToLoad(const std::string& fileName, TStream& bytes, std::int64_t available);
// Raises EFOpenError for a load that ran out of memory after `need` was estimated.
[[noreturn]] void RaiseLoadRanOutOfMemory(const std::string& fileName, std::int64_t size, std::int64_t need);
