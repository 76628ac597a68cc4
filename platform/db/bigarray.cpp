// Large blocks backed by 2 MB pages for the rows' arrays (bigarray.h).

#include "bigarray.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <mutex>

namespace {

constexpr std::size_t kLargePage = std::size_t(2) << 20;
constexpr std::size_t kBlock = std::size_t(32) << 20;
constexpr std::size_t kPage = 4096;
constexpr std::size_t kAlign = 64;

struct Block {
    char *base = nullptr;
    std::size_t size = 0;
    std::size_t used = 0; // arrays are placed one after another from the start
    std::size_t live = 0; // arrays not yet given back
};

std::mutex g_mutex;
std::map<std::uintptr_t, Block> g_blocks; // by base
Block *g_open = nullptr;                   // the block new arrays go into

// A mapping of the given size (a multiple of 2 MB) that begins on a 2 MB boundary, so that
// every 2 MB of it can be one large page.
char *MapAligned(std::size_t size)
{
    void *p = mmap(nullptr, size + kLargePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return nullptr;
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(p);
    const std::uintptr_t aligned = (start + kLargePage - 1) & ~std::uintptr_t(kLargePage - 1);
    const std::uintptr_t end = start + size + kLargePage;
    if (aligned > start)
        munmap(p, aligned - start);
    if (end > aligned + size)
        munmap(reinterpret_cast<void *>(aligned + size), end - aligned - size);
#ifdef MADV_HUGEPAGE
    madvise(reinterpret_cast<void *>(aligned), size, MADV_HUGEPAGE);
#endif
    return reinterpret_cast<char *>(aligned);
}

} // namespace

void *big_array::allocate(std::size_t bytes)
{
    const std::size_t need = (bytes + kAlign - 1) & ~(kAlign - 1);
    const std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_open || g_open->size - g_open->used < need) {
        const std::size_t size = std::max(kBlock, (need + kLargePage - 1) & ~(kLargePage - 1));
        char *base = MapAligned(size);
        if (!base)
            throw std::bad_alloc();
        Block &b = g_blocks[reinterpret_cast<std::uintptr_t>(base)];
        b = Block{base, size, 0, 0};
        g_open = &b; // what was left of the block before stays unused (address space only)
    }
    char *p = g_open->base + g_open->used;
    g_open->used += need;
    ++g_open->live;
    return p;
}

void big_array::release(void *p, std::size_t bytes) noexcept
{
    const std::lock_guard<std::mutex> lock(g_mutex);
    const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(p);
    auto it = g_blocks.upper_bound(at);
    if (it == g_blocks.begin())
        return; // not ours: cannot happen
    --it;
    Block &b = it->second;
    if (--b.live == 0) {
        if (&b == g_open)
            g_open = nullptr;
        munmap(b.base, b.size);
        g_blocks.erase(it);
        return;
    }
    // The array's whole pages go back to the system; their space is not used again.
    releaseUnused(p, 0, bytes);
}

void big_array::releaseUnused(void *p, std::size_t usedBytes, std::size_t bytes) noexcept
{
    const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(p);
    const std::uintptr_t from = (at + usedBytes + kPage - 1) & ~std::uintptr_t(kPage - 1);
    const std::uintptr_t to = (at + bytes) & ~std::uintptr_t(kPage - 1);
    if (to > from)
        madvise(reinterpret_cast<void *>(from), to - from, MADV_DONTNEED);
}
