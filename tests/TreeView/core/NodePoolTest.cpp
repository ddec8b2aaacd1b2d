// The pool of node slots: the blocks large enough for huge pages, which hold each page they
// touch whole, end where a huge page ends.

#include "TreeView/Source/core/LTNode.h"

#include <cstddef>
#include <gtest/gtest.h>
#include <vector>

namespace {
constexpr std::size_t HugePage = std::size_t{2} << 20;
}

TEST(NodePool, BlocksOfHugePagesLeaveNoPagePartlyUnused)
{
    for (const std::size_t slot : {72u, 64u, 136u, 1000u}) {
        SCOPED_TRACE(slot);
        TLTNodePool pool;
        pool.SetSlotSize(slot);
        std::vector<PLazyNode> nodes;
        int hugeBlocks = 0;
        while (hugeBlocks < 3) {
            const std::size_t before = pool.ReservedBytes();
            nodes.push_back(pool.Allocate());
            const std::size_t block = pool.ReservedBytes() - before;
            if (block + slot <= HugePage)
                continue;
            ++hugeBlocks;
            const std::size_t pages = (block + slot - 1) / HugePage;
            EXPECT_LE(block, pages * HugePage) << "a block of " << block << " bytes";
            EXPECT_LT(pages * HugePage - block, slot) << "a block of " << block << " bytes";
        }
        EXPECT_EQ(pool.InUse(), nodes.size());
        for (PLazyNode node : nodes)
            pool.Release(node);
        EXPECT_EQ(pool.ReservedBytes(), 0u);
    }
}
