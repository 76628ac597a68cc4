#pragma once
// TBigArrayAllocator: the allocator of the large arrays a dataset keeps its rows in.
//
// Arrays of 64 KB and more are placed one after another in large blocks that the system
// is asked to back with 2 MB pages. Memory fresh from the system is made ready page by
// page at its first touch; with 4 KB pages a first read of 100 000 rows (about 80 MB)
// spends much of its time there, with 2 MB pages a few milliseconds. Smaller arrays come
// from the usual heap, so that small datasets never hold a 2 MB page of their own.
//
// A block's space is not reused: an array given back returns its pages to the system at
// once, and a block whose arrays are all given back goes back whole.

#include <cstddef>
#include <limits>
#include <new>
#include <vector>

namespace big_array {

constexpr std::size_t kMinBytes = std::size_t(64) * 1024;

void *allocate(std::size_t bytes); // throws std::bad_alloc
void release(void *p, std::size_t bytes) noexcept;
// Gives the pages of an array's unused end back to the system (the array keeps its room:
// a page touched again later is made ready again).
void releaseUnused(void *p, std::size_t usedBytes, std::size_t bytes) noexcept;

} // namespace big_array

template <typename T> struct TBigArrayAllocator {
    using value_type = T;

    TBigArrayAllocator() noexcept = default;
    template <typename U> TBigArrayAllocator(const TBigArrayAllocator<U> &) noexcept {}

    T *allocate(std::size_t n)
    {
        if (n > std::numeric_limits<std::size_t>::max() / sizeof(T))
            throw std::bad_alloc();
        const std::size_t bytes = n * sizeof(T);
        if (bytes >= big_array::kMinBytes)
            return static_cast<T *>(big_array::allocate(bytes));
        return static_cast<T *>(::operator new(bytes));
    }
    void deallocate(T *p, std::size_t n) noexcept
    {
        const std::size_t bytes = n * sizeof(T);
        if (bytes >= big_array::kMinBytes)
            big_array::release(p, bytes);
        else
            ::operator delete(p);
    }
    friend bool operator==(const TBigArrayAllocator &, const TBigArrayAllocator &) noexcept { return true; }
};

// An array's room beyond its size given back to the system while it keeps the room.
template <typename T> void ReleaseUnused(std::vector<T, TBigArrayAllocator<T>> &v) noexcept
{
    if (v.capacity() * sizeof(T) >= big_array::kMinBytes)
        big_array::releaseUnused(v.data(), v.size() * sizeof(T), v.capacity() * sizeof(T));
}
