#include "SrcEdit/Source/text/SrcEditLargeBuffers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace {

// Sizes on both sides of where a buffer becomes a mapping of its own.
constexpr size_t Small = 1000;
constexpr size_t Large = 6u << 20;

} // namespace

TEST(LargeBuffers, AResizeKeepsTheBytesBothBuffersHoldWhicheverSideOfTheMappingSizeTheyLie)
{
    struct TCase {
        size_t From;
        size_t To;
    };
    for (const TCase& c : {TCase{Small, 2 * Small}, TCase{Small, Large}, TCase{Large, 2 * Large}, TCase{2 * Large, Large},
                           TCase{Large, Small}}) {
        auto* bytes = static_cast<unsigned char*>(AllocateLargeBuffer(c.From));
        for (size_t i = 0; i < c.From; ++i)
            bytes[i] = static_cast<unsigned char>(i * 7 + 3);
        bytes = static_cast<unsigned char*>(ResizeLargeBuffer(bytes, c.From, c.To));
        const size_t kept = std::min(c.From, c.To);
        size_t wrong = 0;
        for (size_t i = 0; i < kept; ++i)
            wrong += bytes[i] != static_cast<unsigned char>(i * 7 + 3);
        std::memset(bytes, 0, c.To); // the whole new size is writable
        ReleaseLargeBuffer(bytes, c.To);
        EXPECT_EQ(wrong, 0u) << c.From << " to " << c.To;
    }
    EXPECT_EQ(AllocateLargeBuffer(0), nullptr);
}

TEST(LargeBuffers, AHashMapWithTheAllocatorHoldsMillionsOfEntriesAcrossItsRehashes)
{
    // why: its bucket array passes the mapping size at its first reserve and at later rehashes.
    std::unordered_map<std::uint64_t, std::uint64_t, std::hash<std::uint64_t>, std::equal_to<std::uint64_t>,
                       TLargeBufferAllocator<std::pair<const std::uint64_t, std::uint64_t>>>
        map;
    map.reserve(1u << 20);
    constexpr std::uint64_t Count = 3u << 19;
    for (std::uint64_t i = 0; i < Count; ++i)
        map.emplace(i * 2654435761u, i);
    ASSERT_EQ(map.size(), Count);
    std::uint64_t wrong = 0;
    for (std::uint64_t i = 0; i < Count; i += 97) {
        const auto found = map.find(i * 2654435761u);
        wrong += found == map.end() || found->second != i;
    }
    EXPECT_EQ(wrong, 0u);
    EXPECT_EQ(map.count(1), 0u);

    std::vector<std::string, TLargeBufferAllocator<std::string>> strings(Large / sizeof(std::string), "x");
    strings.push_back(std::string(100, 'y'));
    EXPECT_EQ(strings.front(), "x");
    EXPECT_EQ(strings.back().size(), 100u);
}

TEST(LargeBuffers, ATextBlockToBeFilledWholeHasItsPagesBeforeItsFirstByteIsWritten)
{
    // The pages of the block present in memory, as a share of all of them.
    const auto resident = [](const char* bytes, size_t size) {
        const long page = ::sysconf(_SC_PAGESIZE);
        const size_t pages = (size + static_cast<size_t>(page) - 1) / static_cast<size_t>(page);
        std::vector<unsigned char> present(pages);
        if (::mincore(const_cast<char*>(bytes), size, present.data()) != 0)
            return -1.0;
        size_t in = 0;
        for (const unsigned char p : present)
            in += p & 1;
        return static_cast<double>(in) / static_cast<double>(pages);
    };
    const std::shared_ptr<char[]> filled = AllocateTextBuffer(Large, true);
    const std::shared_ptr<char[]> grown = AllocateTextBuffer(Large);
    EXPECT_EQ(resident(filled.get(), Large), 1.0);
    // why: a block whose end may stay unwritten takes no memory for it.
    EXPECT_EQ(resident(grown.get(), Large), 0.0);
    std::memset(filled.get(), 'x', Large);
    EXPECT_EQ(filled[Large - 1], 'x');
}
