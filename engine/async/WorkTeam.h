#pragma once
// A few threads that share out one piece of per-frame work while its caller waits: the other
// side of ThreadPool, whose work items run in the background and hand back later.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

namespace engine {

/// Runs the parts of one piece of work side by side, the calling thread among them, and returns
/// once every part has run. Each thread takes its own parts first (the caller parts 0, size,
/// 2 size..., worker i parts i, i + size...), so that from one job to the next a part's data
/// stays in the same core's cache, then whatever part is left: a worker that wakes late or falls
/// behind leaves its share to the others.
class WorkTeam {
public:
    /// The most threads the default team uses: per-frame work is split only this fine.
    static constexpr unsigned kDefaultLimit = 4;
    /// The most parts PartsFor gives each thread.
    static constexpr unsigned kPartsPerThread = 2;

    /// A team of `size` threads in all, the caller included; 0 counts as 1 (the caller alone).
    /// Its workers start with the first piece of work that has more than one part.
    explicit WorkTeam(unsigned size);
    /// Joins the workers.
    ~WorkTeam();
    WorkTeam(const WorkTeam&) = delete;
    WorkTeam& operator=(const WorkTeam&) = delete;

    /// The process-wide team: as many threads as the process may run at once
    /// (ThreadPool::UsableCores), at most kDefaultLimit. In ThreadPool's threadless mode it
    /// runs everything on the caller.
    static WorkTeam& Default();

    /// Threads that may take parts at once, the caller included.
    unsigned size() const { return size_; }
    /// How many parts to cut `items` into, at least `itemsPerPart` each (0: one part): up to
    /// kPartsPerThread for each thread, so that a thread that falls behind leaves its later
    /// parts to the others.
    unsigned PartsFor(std::size_t items, std::size_t itemsPerPart) const {
        if (itemsPerPart == 0 || size_ < 2) return 1;
        const std::size_t parts = items / itemsPerPart;
        return parts < 1 ? 1 : static_cast<unsigned>(std::min<std::size_t>(parts, kPartsPerThread * size_));
    }

    /// Calls work(k) once for every k in [0, parts), on the caller and the workers, and returns
    /// when all have returned. The parts must not depend on each other's order. When a part
    /// throws, the others still run and the first exception is rethrown here. A call made from
    /// inside a part, or while another thread's call is running, runs its parts on its caller.
    template <class Work>
    void Run(unsigned parts, Work&& work) {
        RunParts(parts, [](void* w, unsigned k) { (*static_cast<std::remove_reference_t<Work>*>(w))(k); }, &work);
    }

private:
    using PartFunction = void (*)(void*, unsigned);

    void RunParts(unsigned parts, PartFunction function, void* work);
    bool StartWorkers();  // false when no worker could be started
    void WorkerLoop(unsigned home, std::uint32_t seen);
    // Every part on the calling thread alone.
    static void RunAlone(unsigned parts, PartFunction function, void* work);
    // Takes and runs parts of the job of `generation` while there are any, the parts of thread
    // `home` first; returns how many.
    unsigned TakeParts(std::uint32_t generation, unsigned home, PartFunction function, void* work, unsigned parts);
    void RunPart(PartFunction function, void* work, unsigned k);
    // Waits, spinning briefly before sleeping, until `value` differs from `seen`; returns it.
    static std::uint32_t AwaitChange(const std::atomic<std::uint32_t>& value, std::uint32_t seen);

    unsigned size_ = 1;
    std::vector<std::thread> workers_;
    bool startFailed_ = false;
    std::mutex runMutex_;  // one Run on the team at a time; others run alone

    // The current job. Its fields are written between two steps of generation_ (odd while they
    // are written, even once they are whole), and a worker that reads them checks that the
    // generation did not move meanwhile: no lock between the caller and its workers.
    std::atomic<PartFunction> function_{nullptr};
    std::atomic<void*> work_{nullptr};
    std::atomic<unsigned> parts_{0};
    std::atomic<bool> stopping_{false};
    std::mutex failureMutex_;
    std::exception_ptr failure_;  // the job's first exception

    // Two steps for every job (and at shutdown); workers sleep on it. It and the two counters
    // below have a cache line each, so that threads watching one are not disturbed by the others.
    alignas(64) std::atomic<std::uint32_t> generation_{0};
    // The job's generation in the high half and a bit for each part taken in the low half, so
    // that a thread still busy with an earlier job can never take a part of a later one.
    alignas(64) std::atomic<std::uint64_t> claimed_{0};
    // The most parts one job has; more run as several jobs.
    static constexpr unsigned kMostParts = 32;
    // Parts of the current job that have finished; the caller sleeps on it.
    alignas(64) std::atomic<std::uint32_t> done_{0};
};

}  // namespace engine
