#include "engine/async/WorkTeam.h"

#include "engine/async/ThreadPool.h"
#include "engine/core/Log.h"

#include <algorithm>
#include <chrono>
#include <string>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace engine {
namespace {

// Set on a team's workers, and on a caller while its parts run: a Run from there runs alone.
thread_local bool insidePart = false;

// How long a thread watches for the next job or for the last parts before it sleeps. The parts
// of one frame's work follow each other within microseconds; waking from sleep costs tens.
constexpr auto kSpinTime = std::chrono::microseconds(50);

inline void Relax() {
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#else
    std::this_thread::yield();
#endif
}

}  // namespace

WorkTeam::WorkTeam(unsigned size) : size_(std::max(size, 1u)) {}

WorkTeam::~WorkTeam() {
    stopping_.store(true, std::memory_order_relaxed);
    generation_.fetch_add(2, std::memory_order_release);
    generation_.notify_all();
    for (std::thread& worker : workers_) worker.join();
}

WorkTeam& WorkTeam::Default() {
    // Sized from the cores this process may use: a team larger than that only makes its threads
    // take turns on the same cores, which costs more than the caller doing the work alone.
    static WorkTeam team(std::clamp(ThreadPool::UsableCores(), 1u, kDefaultLimit));
    return team;
}

void WorkTeam::RunAlone(unsigned parts, PartFunction function, void* work) {
    std::exception_ptr failure;
    const bool wasInside = insidePart;
    insidePart = true;
    for (unsigned k = 0; k < parts; ++k) {
        try {
            function(work, k);
        } catch (...) {
            if (!failure) failure = std::current_exception();
        }
    }
    insidePart = wasInside;
    if (failure) std::rethrow_exception(failure);
}

void WorkTeam::RunParts(unsigned parts, PartFunction function, void* work) {
    if (parts == 0) return;
    if (parts > kMostParts) {
        // In jobs of at most kMostParts, one after the other; the first failure is rethrown at the end.
        struct Batch {
            PartFunction function;
            void* work;
            unsigned first;
        };
        std::exception_ptr failure;
        for (unsigned first = 0; first < parts; first += kMostParts) {
            Batch batch{function, work, first};
            try {
                RunParts(std::min(kMostParts, parts - first),
                         [](void* b, unsigned k) {
                             auto* self = static_cast<Batch*>(b);
                             self->function(self->work, self->first + k);
                         },
                         &batch);
            } catch (...) {
                if (!failure) failure = std::current_exception();
            }
        }
        if (failure) std::rethrow_exception(failure);
        return;
    }
    if (parts == 1 || size_ == 1 || insidePart || ThreadPool::IsThreadless()) {
        RunAlone(parts, function, work);
        return;
    }
    std::unique_lock run(runMutex_, std::try_to_lock);
    if (!run.owns_lock()) {
        RunAlone(parts, function, work);
        return;
    }
    if (!StartWorkers()) {
        RunAlone(parts, function, work);
        return;
    }

    const std::uint32_t generation = generation_.load(std::memory_order_relaxed) + 2;
    generation_.store(generation - 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    function_.store(function, std::memory_order_relaxed);
    work_.store(work, std::memory_order_relaxed);
    parts_.store(parts, std::memory_order_relaxed);
    done_.store(0, std::memory_order_relaxed);
    claimed_.store(static_cast<std::uint64_t>(generation) << 32, std::memory_order_relaxed);
    generation_.store(generation, std::memory_order_release);
    generation_.notify_all();

    insidePart = true;
    TakeParts(generation, 0, function, work, parts);
    insidePart = false;
    for (std::uint32_t finished = done_.load(std::memory_order_acquire); finished != parts;) {
        finished = AwaitChange(done_, finished);
    }

    std::exception_ptr failure;
    {
        std::lock_guard lock(failureMutex_);
        std::swap(failure, failure_);
    }
    if (failure) std::rethrow_exception(failure);
}

bool WorkTeam::StartWorkers() {
    if (!workers_.empty() || startFailed_) return !workers_.empty();
    const std::uint32_t seen = generation_.load(std::memory_order_relaxed);
    try {
        workers_.reserve(size_ - 1);
        for (unsigned i = 1; i < size_; ++i) workers_.emplace_back([this, i, seen] { WorkerLoop(i, seen); });
    } catch (const std::exception& e) {
        // Fewer threads only make the parts wait longer for a free one.
        startFailed_ = true;
        Log::Error("A work team started " + std::to_string(workers_.size()) + " of its " +
                   std::to_string(size_ - 1) + " workers: " + e.what());
    }
    return !workers_.empty();
}

void WorkTeam::WorkerLoop(unsigned home, std::uint32_t seen) {
    insidePart = true;
    for (;;) {
        const std::uint32_t generation = AwaitChange(generation_, seen);
        seen = generation;
        if (stopping_.load(std::memory_order_acquire)) return;
        if (generation & 1u) continue;  // a job is being written: wait for it to be whole
        const PartFunction function = function_.load(std::memory_order_relaxed);
        void* const work = work_.load(std::memory_order_relaxed);
        const unsigned parts = parts_.load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        // Fields read while the next job was being written may be mixed: go for that one.
        if (generation_.load(std::memory_order_relaxed) != generation) continue;
        TakeParts(generation, home, function, work, parts);
    }
}

unsigned WorkTeam::TakeParts(std::uint32_t generation, unsigned home, PartFunction function, void* work,
                             unsigned parts) {
    unsigned taken = 0;
    const std::uint32_t all = parts >= 32 ? 0xFFFFFFFFu : (1u << parts) - 1;
    // A thread's own parts: home, home + size, home + 2 size...
    std::uint32_t own = 0;
    for (unsigned k = home; k < parts; k += size_) own |= 1u << k;
    std::uint64_t claim = claimed_.load(std::memory_order_acquire);
    for (;;) {
        if (static_cast<std::uint32_t>(claim >> 32) != generation) break;
        const std::uint32_t free = all & ~static_cast<std::uint32_t>(claim);
        if (free == 0) break;
        // A thread's own parts first, in order: it finds their data where it left it last time.
        // Then the last part left, which likely belongs to the thread furthest behind.
        const unsigned k = (free & own) != 0 ? static_cast<unsigned>(__builtin_ctz(free & own))
                                             : 31u - static_cast<unsigned>(__builtin_clz(free));
        if (!claimed_.compare_exchange_weak(claim, claim | (std::uint64_t{1} << k), std::memory_order_acq_rel,
                                            std::memory_order_acquire)) {
            continue;
        }
        RunPart(function, work, k);
        ++taken;
        if (done_.fetch_add(1, std::memory_order_acq_rel) + 1 == parts) done_.notify_one();
        claim = claimed_.load(std::memory_order_acquire);
    }
    return taken;
}

void WorkTeam::RunPart(PartFunction function, void* work, unsigned k) {
    try {
        function(work, k);
    } catch (...) {
        std::lock_guard lock(failureMutex_);
        if (!failure_) failure_ = std::current_exception();
    }
}

std::uint32_t WorkTeam::AwaitChange(const std::atomic<std::uint32_t>& value, std::uint32_t seen) {
    std::uint32_t now = value.load(std::memory_order_acquire);
    if (now != seen) return now;
    const auto until = std::chrono::steady_clock::now() + kSpinTime;
    for (unsigned spins = 1;; ++spins) {
        Relax();
        now = value.load(std::memory_order_acquire);
        if (now != seen) return now;
        if (spins % 64 == 0 && std::chrono::steady_clock::now() >= until) break;
    }
    for (;;) {
        value.wait(seen, std::memory_order_acquire);
        now = value.load(std::memory_order_acquire);
        if (now != seen) return now;
    }
}

}  // namespace engine
