#include "engine/core/ObjectPool.h"
#include "engine/core/Scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

using namespace engine;

namespace {

// Every size a block may have: the smallest, class edges, the largest class and past it.
const std::size_t kSizes[] = {1, 15, 16, 17, 40, 200, 1000, 1024, 1025, 5000};

TEST(ObjectPool, BlocksAreAlignedDisjointAndKeepWhatIsWrittenInThem) {
    for (std::size_t size : kSizes) {
        SCOPED_TRACE(size);
        std::vector<unsigned char*> blocks;
        for (int i = 0; i < 3000; ++i) {  // several slabs of the size's class
            auto* b = static_cast<unsigned char*>(detail::PoolAllocate(size));
            ASSERT_EQ(reinterpret_cast<std::uintptr_t>(b) % 16, 0u);
            std::memset(b, i & 0xff, size);
            blocks.push_back(b);
        }
        std::vector<std::pair<unsigned char*, unsigned char*>> spans;
        for (auto* b : blocks) spans.emplace_back(b, b + size);
        std::sort(spans.begin(), spans.end());
        for (std::size_t i = 1; i < spans.size(); ++i) ASSERT_LE(spans[i - 1].second, spans[i].first);
        for (std::size_t i = 0; i < blocks.size(); ++i)
            for (std::size_t k = 0; k < size; ++k) ASSERT_EQ(blocks[i][k], i & 0xff) << "block " << i;
        for (auto* b : blocks) detail::PoolFree(b, size);
    }
}

TEST(ObjectPool, AGivenBackBlockServesTheNextRequestOfItsClass) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer build takes every block from the heap";
#endif
    void* a = detail::PoolAllocate(40);
    detail::PoolFree(a, 40);
    void* b = detail::PoolAllocate(48);  // the same 16-byte class
    EXPECT_EQ(a, b);
    detail::PoolFree(b, 48);
}

TEST(ObjectPool, BlocksWithinAGrainOfWholeLinesStartOnALine) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer build takes every block from the heap";
#endif
    // A scene object's layout keeps what a destroy or a frame reads on its first lines: that holds
    // only if its block starts on a line, the next one included.
    for (std::size_t size : {64, 113, 128, 176, 184, 192, 1009, 1024}) {
        SCOPED_TRACE(size);
        std::vector<void*> blocks;
        for (int i = 0; i < 2000; ++i) {
            blocks.push_back(detail::PoolAllocate(size));
            ASSERT_EQ(reinterpret_cast<std::uintptr_t>(blocks.back()) % 64, 0u);
        }
        for (void* b : blocks) detail::PoolFree(b, size);
    }
    void* a = detail::PoolAllocate(176);
    detail::PoolFree(a, 176);
    void* b = detail::PoolAllocate(192);  // 176 bytes take three lines, as 192 do
    EXPECT_EQ(a, b);
    detail::PoolFree(b, 192);
}

TEST(ObjectPool, AClassGrownToMegabytesKeepsItsBlocksApartAlignedAndReused) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer build takes every block from the heap";
#endif
    // Seven megabytes of one class: its slabs grow to the largest kind on the way.
    constexpr std::size_t kSize = 176;
    constexpr int kCount = 40000;
    std::vector<unsigned char*> blocks;
    for (int i = 0; i < kCount; ++i) {
        auto* b = static_cast<unsigned char*>(detail::PoolAllocate(kSize));
        ASSERT_EQ(reinterpret_cast<std::uintptr_t>(b) % 64, 0u) << "block " << i;
        std::memset(b, i & 0xff, kSize);
        blocks.push_back(b);
    }
    std::vector<unsigned char*> sorted = blocks;
    std::sort(sorted.begin(), sorted.end());
    for (std::size_t i = 1; i < sorted.size(); ++i) ASSERT_LE(sorted[i - 1] + kSize, sorted[i]);
    for (std::size_t i = 0; i < blocks.size(); ++i)
        ASSERT_TRUE(std::all_of(blocks[i], blocks[i] + kSize, [&](unsigned char c) { return c == (i & 0xff); }))
            << "block " << i;
    for (auto* b : blocks) detail::PoolFree(b, kSize);
    // Taken again, the same blocks come back: nothing more is asked of the system.
    std::vector<unsigned char*> again;
    for (int i = 0; i < kCount; ++i) again.push_back(static_cast<unsigned char*>(detail::PoolAllocate(kSize)));
    std::sort(again.begin(), again.end());
    EXPECT_EQ(again, sorted);
    for (auto* b : again) detail::PoolFree(b, kSize);
}

TEST(ObjectPool, BlocksGivenBackOnAnotherThreadStayUsable) {
    std::vector<void*> made;
    std::thread maker([&] {
        for (int i = 0; i < 5000; ++i) made.push_back(detail::PoolAllocate(64));
    });
    maker.join();
    for (void* b : made) detail::PoolFree(b, 64);
    std::vector<void*> again;
    for (int i = 0; i < 5000; ++i) {
        auto* b = static_cast<unsigned char*>(detail::PoolAllocate(64));
        std::memset(b, 0x5a, 64);
        again.push_back(b);
    }
    std::sort(again.begin(), again.end());
    EXPECT_EQ(std::adjacent_find(again.begin(), again.end()), again.end());
    for (void* b : again) detail::PoolFree(b, 64);
}

// Objects of very different sizes in one scene: each is freed into its own size's class, so the
// blocks handed out again never overlap a live object.
struct Small : Component {
    int value = 7;
};
struct Big : Component {
    unsigned char bytes[3000];
    Big() { std::memset(bytes, 0xab, sizeof bytes); }
};

TEST(ObjectPool, SceneObjectsOfManySizesSurviveTheirNeighboursComingAndGoing) {
    Scene scene;
    std::vector<SceneObject*> keep;
    for (int round = 0; round < 3; ++round) {
        std::vector<SceneObject*> drop;
        for (int i = 0; i < 500; ++i) {
            SceneObject& o = scene.CreateObject();
            o.AddComponent<Small>().value = i;
            if (i % 3 == 0) o.AddComponent<Big>();
            (i % 2 ? keep : drop).push_back(&o);
        }
        for (SceneObject* o : drop) scene.Destroy(*o);
        scene.ApplyDestroys();
    }
    for (std::size_t k = 0; k < keep.size(); ++k) {
        SceneObject* o = keep[k];
        ASSERT_TRUE(o->alive());
        const int i = static_cast<int>(2 * (k % 250) + 1);
        EXPECT_EQ(o->GetComponent<Small>()->value, i);
        if (Big* big = o->GetComponent<Big>()) {
            EXPECT_TRUE(std::all_of(std::begin(big->bytes), std::end(big->bytes), [](unsigned char c) { return c == 0xab; }));
        }
    }
}

}  // namespace
