#include "engine/core/ObjectPool.h"

#include <algorithm>
#include <array>
#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#if defined(__SANITIZE_ADDRESS__)
#define CONTORT_POOL_OFF 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CONTORT_POOL_OFF 1
#endif
#endif

namespace engine::detail {
namespace {

constexpr std::size_t kGrain = 16;
constexpr std::size_t kLargest = 1024;               // bigger blocks are rare: the heap takes them
constexpr std::size_t kClasses = kLargest / kGrain;
constexpr std::size_t kFirstSlab = 64 * 1024;
constexpr std::size_t kHugeSlab = 2 * 1024 * 1024;  // one huge page where the system has them

struct FreeBlock {
    FreeBlock* next;
};

/// Blocks of one size class: a free list, refilled a slab at a time. The slabs live as long as
/// the process (blocks of a thread's slabs may be given back on another thread).
struct SizeClass {
    FreeBlock* free = nullptr;
    std::size_t held = 0;  // bytes of slabs taken so far
};

struct ThreadPool {
    std::array<SizeClass, kClasses> classes{};
};

thread_local ThreadPool pool;

constexpr std::size_t kLine = 64;

// A block within a grain of whole cache lines takes the whole lines (and slabs start on one), so
// the fields of an object of that size lie on the lines its layout puts them on. Others keep the
// grain: rounding them would spread a list of small components over more lines.
[[maybe_unused]] std::size_t ClassOf(std::size_t size) {
    const std::size_t lines = (size + kLine - 1) / kLine * kLine;
    if (size > kLine && lines - size <= kGrain) size = lines;
    return (size + kGrain - 1) / kGrain - 1;
}

// A slab of kHugeSlab bytes on a boundary of its size, asked to be backed by one huge page; null
// where the system cannot. Tens of thousands of objects otherwise spread over as many small pages
// as the address cache holds entries many times over, and a walk over them (a big destroy) waits
// on a page-table walk at almost every object.
[[maybe_unused]] void* HugeSlab() {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    // Twice the size, so that an aligned run lies inside; the rest goes back at once.
    void* raw = mmap(nullptr, 2 * kHugeSlab, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (start + kHugeSlab - 1) / kHugeSlab * kHugeSlab;
    if (aligned > start) munmap(raw, aligned - start);
    if (const std::uintptr_t tail = start + 2 * kHugeSlab - (aligned + kHugeSlab))
        munmap(reinterpret_cast<void*>(aligned + kHugeSlab), tail);
    void* slab = reinterpret_cast<void*>(aligned);
    madvise(slab, kHugeSlab, MADV_HUGEPAGE);  // only advice: small pages still work
    return slab;
#else
    return nullptr;
#endif
}

// Slabs grow with their class (each as big as all the class holds so far), so a class of a few
// blocks stays small and one of tens of thousands ends in huge slabs.
[[maybe_unused]] FreeBlock* Refill(std::size_t index, SizeClass& c) {
    const std::size_t block = (index + 1) * kGrain;
    const std::size_t bytes = std::clamp(c.held, kFirstSlab, kHugeSlab);
    void* taken = bytes == kHugeSlab ? HugeSlab() : nullptr;
    if (!taken) taken = ::operator new(bytes, std::align_val_t{kLine});
    c.held += bytes;
    const std::size_t count = bytes / block;
    auto* slab = static_cast<unsigned char*>(taken);
    // Linked in address order, so a level built in one go lies in memory in the order it is walked.
    for (std::size_t i = 0; i + 1 < count; ++i)
        reinterpret_cast<FreeBlock*>(slab + i * block)->next = reinterpret_cast<FreeBlock*>(slab + (i + 1) * block);
    reinterpret_cast<FreeBlock*>(slab + (count - 1) * block)->next = nullptr;
    return reinterpret_cast<FreeBlock*>(slab);
}

}  // namespace

void* PoolAllocate(std::size_t size) {
#ifdef CONTORT_POOL_OFF
    return ::operator new(size, std::align_val_t{kGrain});
#else
    if (size == 0) size = 1;
    if (size > kLargest) return ::operator new(size, std::align_val_t{kGrain});
    SizeClass& c = pool.classes[ClassOf(size)];
    if (!c.free) c.free = Refill(ClassOf(size), c);
    FreeBlock* b = c.free;
    c.free = b->next;
    return b;
#endif
}

void PoolFree(void* block, std::size_t size) noexcept {
    if (!block) return;
#ifdef CONTORT_POOL_OFF
    ::operator delete(block, std::align_val_t{kGrain});
#else
    if (size == 0) size = 1;
    if (size > kLargest) {
        ::operator delete(block, std::align_val_t{kGrain});
        return;
    }
    SizeClass& c = pool.classes[ClassOf(size)];
    auto* b = static_cast<FreeBlock*>(block);
    b->next = c.free;
    c.free = b;
#endif
}

}  // namespace engine::detail
