#include "TreeView/Source/core/LTNode.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <sys/mman.h>

namespace {
// why: blocks grow with the tree so small trees stay small and big ones allocate rarely.
constexpr std::size_t FirstBlockSlots = 64;
constexpr std::size_t MaxBlockBytes = std::size_t{4} << 20;
constexpr std::size_t SlotAlign = alignof(TLTNodeRecord);
static_assert(SlotAlign <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
// why: a million nodes touch tens of megabytes at once; on huge pages that is a few dozen page
// faults instead of tens of thousands, which dominate the cost of linking the nodes.
constexpr std::size_t HugePageBytes = std::size_t{2} << 20;
} // namespace

void TLTNodePool::TBlockRelease::operator()(std::byte* block) const
{
    if (MapBytes > 0)
        ::munmap(Map, MapBytes);
    else
        delete[] block;
}

TLTNodePool::TBlock TLTNodePool::ZeroedBlock(std::size_t bytes)
{
    if (bytes >= HugePageBytes) {
        // Room to start on a huge-page boundary; what lies outside the block is never touched.
        const std::size_t mapBytes = (bytes + HugePageBytes - 1) / HugePageBytes * HugePageBytes + HugePageBytes;
        void* map = ::mmap(nullptr, mapBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (map != MAP_FAILED) {
            ::madvise(map, mapBytes, MADV_HUGEPAGE);
            const auto address = reinterpret_cast<std::uintptr_t>(map);
            const std::uintptr_t aligned = (address + HugePageBytes - 1) / HugePageBytes * HugePageBytes;
            return TBlock(reinterpret_cast<std::byte*>(aligned), TBlockRelease{map, mapBytes});
        }
    }
    return TBlock(new std::byte[bytes](), TBlockRelease{});
}

void TLTNodePool::SetSlotSize(std::size_t bytes)
{
    bytes = std::max(bytes, sizeof(TLTNodeRecord));
    bytes = (bytes + SlotAlign - 1) / SlotAlign * SlotAlign;
    if (bytes == FSlotSize)
        return;
    // Slots of the old size cannot be reused.
    FBlocks.clear();
    FCursor = FBlockEnd = FFreeList = nullptr;
    FReserved = 0;
    FSlotSize = bytes;
}

void TLTNodePool::AddBlock()
{
    std::size_t slotCount = std::max(FirstBlockSlots, std::min(FReserved / FSlotSize, MaxBlockBytes / FSlotSize));
    // why: a block on huge pages holds each page it touches whole; one that ends a little past a
    // page boundary would keep most of a page it never fills. It ends at one instead.
    if (const std::size_t pages = (slotCount * FSlotSize + FSlotSize - 1) / HugePageBytes; pages > 0)
        slotCount = std::max<std::size_t>(1, pages * HugePageBytes / FSlotSize);
    const std::size_t bytes = slotCount * FSlotSize;
    FBlocks.push_back(ZeroedBlock(bytes));
    FCursor = FBlocks.back().get();
    FBlockEnd = FCursor + bytes;
    FReserved += bytes;
}

PLazyNode TLTNodePool::Allocate()
{
    std::byte* slot;
    if (FFreeList) {
        slot = FFreeList;
        std::memcpy(&FFreeList, slot, sizeof(FFreeList));
        std::memset(slot, 0, FSlotSize);
    } else {
        // A never-used slot is still zero from its block.
        if (FCursor == FBlockEnd)
            AddBlock();
        slot = FCursor;
        FCursor += FSlotSize;
    }
    ++FInUse;
    return new (slot) TLTNodeRecord{};
}

void TLTNodePool::Release(PLazyNode node)
{
    if (!node)
        return;
    node->~TLTNodeRecord();
    auto* slot = reinterpret_cast<std::byte*>(node);
    std::memcpy(slot, &FFreeList, sizeof(FFreeList));
    FFreeList = slot;
    if (--FInUse == 0) {
        // why: an emptied tree gives its memory back.
        FBlocks.clear();
        FCursor = FBlockEnd = FFreeList = nullptr;
        FReserved = 0;
    }
}
