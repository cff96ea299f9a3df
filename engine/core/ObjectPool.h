#pragma once
// Small-block storage for scene objects, components and their liveness tokens.
//
// A level builds and drops tens of thousands of these at once. Taken from the general heap they
// are freed one by one into its bins, and a big teardown ends in the heap merging and returning
// them all, a cost that grows faster than the number of objects. Blocks of a size class here go
// back on a list of their own and are reused by the next level.

#include <cstddef>
#include <new>

namespace engine::detail {

/// Storage for `size` bytes, aligned to 16. Blocks above the pool's largest class use the heap.
void* PoolAllocate(std::size_t size);
/// Gives back a block from PoolAllocate of the same `size`; any thread may give it back.
void PoolFree(void* block, std::size_t size) noexcept;

/// Allocator over the pool (for std::allocate_shared of small shared state).
template <class T>
struct PoolAllocator {
    using value_type = T;
    PoolAllocator() = default;
    template <class U>
    PoolAllocator(const PoolAllocator<U>&) {}
    T* allocate(std::size_t n) {
        static_assert(alignof(T) <= 16, "the pool aligns blocks to 16 bytes");
        return static_cast<T*>(PoolAllocate(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept { PoolFree(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const PoolAllocator<U>&) const { return true; }
};

}  // namespace engine::detail
