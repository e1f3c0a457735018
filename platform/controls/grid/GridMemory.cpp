#include "controls/grid/GridData.h"

#include <cstdlib>
#include <mutex>
#include <new>
#include <vector>

namespace zv::controls::detail {
namespace {

// A block is found from anything in it by its address, so its size is also its alignment.
constexpr std::size_t kBlock = std::size_t(2) << 20;
// Its count of what it holds has a cache line of its own: other threads let go while this one takes.
constexpr std::size_t kHead = 64;
// Larger pieces come from the heap: a few of them would leave a block half used.
constexpr std::size_t kLargestPacked = 64 << 10;
// Blocks kept for the next build: as much as a large grid takes, which the heap would keep as well.
constexpr std::size_t kKeptBlocks = 48;

struct BlockHead {
    // What the block holds, and one more while it is under way on a thread.
    std::atomic<std::size_t> held{0};
};

BlockHead *HeadOf(void *at)
{
    return reinterpret_cast<BlockHead *>(reinterpret_cast<std::uintptr_t>(at) & ~(std::uintptr_t(kBlock) - 1));
}

std::mutex keptMutex;
std::vector<void *> &Kept()
{
    static auto *kept = [] { // outlives every thread's last block
        auto *v = new std::vector<void *>;
        v->reserve(kKeptBlocks);
        return v;
    }();
    return *kept;
}

void *NewBlock()
{
    {
        const std::lock_guard<std::mutex> lock(keptMutex);
        if (!Kept().empty()) {
            void *block = Kept().back();
            Kept().pop_back();
            return block;
        }
    }
    void *block = std::aligned_alloc(kBlock, kBlock);
    if (!block)
        throw std::bad_alloc();
    return block;
}

void BlockGone(BlockHead *head) noexcept
{
    {
        const std::lock_guard<std::mutex> lock(keptMutex);
        if (Kept().size() < kKeptBlocks) {
            Kept().push_back(head);
            return;
        }
    }
    std::free(head);
}

void Drop(BlockHead *head) noexcept
{
    if (head->held.fetch_sub(1, std::memory_order_acq_rel) == 1)
        BlockGone(head);
}

// This thread's block under way and how far it is taken.
struct Packer {
    char *block = nullptr;
    std::size_t used = 0;
    int depth = 0; // Packing scopes open
    ~Packer() { Seal(); }
    void Seal() noexcept
    {
        if (block)
            Drop(reinterpret_cast<BlockHead *>(block));
        block = nullptr;
    }
};
thread_local Packer packer;

std::size_t Rounded(std::size_t bytes)
{
    return (bytes + 7) & ~std::size_t(7);
}

} // namespace

void *RowMemory::Take(std::size_t bytes, bool &packed)
{
    bytes = Rounded(bytes);
    if (packer.depth == 0 || bytes > kLargestPacked) {
        packed = false;
        return ::operator new(bytes);
    }
    if (!packer.block || packer.used + bytes > kBlock) {
        packer.Seal();
        packer.block = static_cast<char *>(NewBlock());
        new (packer.block) BlockHead;
        reinterpret_cast<BlockHead *>(packer.block)->held.store(1, std::memory_order_relaxed);
        packer.used = kHead;
    }
    void *at = packer.block + packer.used;
    packer.used += bytes;
    reinterpret_cast<BlockHead *>(packer.block)->held.fetch_add(1, std::memory_order_relaxed);
    packed = true;
    return at;
}

bool RowMemory::Extend(void *at, std::size_t bytes, std::size_t more) noexcept
{
    bytes = Rounded(bytes);
    more = Rounded(more);
    if (packer.depth == 0 || !packer.block || static_cast<char *>(at) + bytes != packer.block + packer.used ||
        packer.used - bytes + more > kBlock || more > kLargestPacked)
        return false;
    packer.used += more - bytes;
    return true;
}

void RowMemory::Give(void *at, bool packed) noexcept
{
    if (!packed) {
        ::operator delete(at);
        return;
    }
    Drop(HeadOf(at));
}

void RowMemory::Seal() noexcept
{
    packer.Seal();
}

void RowMemory::GiveBackKept() noexcept
{
    std::vector<void *> blocks;
    {
        const std::lock_guard<std::mutex> lock(keptMutex);
        blocks.swap(Kept());
    }
    for (void *block : blocks)
        std::free(block);
}

Packing::Packing(bool on) : on_(on)
{
    if (on_)
        ++packer.depth;
}

Packing::~Packing()
{
    if (on_)
        --packer.depth;
}

} // namespace zv::controls::detail
