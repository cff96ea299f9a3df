#pragma once
// Background workers for the few computations the game takes off the main thread.

#include <any>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace engine {

/// The process-wide pool of worker threads; its static operations act on the default pool.
///
/// Work never touches the scene: it hands its result back through the MainThreadQueue (or the
/// game's own main-thread hand-off). In threadless mode, chosen by the platform for builds
/// without threads, work items run on the main thread in Scheduler::RunDue instead, after
/// the frame's updates; the hand-off stays the same.
class ThreadPool {
public:
    /// A work item; it receives the state given to Queue.
    using WorkItem = std::function<void(std::any)>;

    /// The process-wide pool. Its workers start with the first threaded work item and are
    /// joined at exit (work still queued then is dropped).
    static ThreadPool& Default();

    /// Runs `work(state)` on a worker, or on the main thread in the next RunDue when threadless.
    /// Any thread. An exception from the work is logged; it never ends the process.
    static void Queue(WorkItem work, std::any state = {});
    /// Threadless mode on or off. Switching it off hands waiting main-thread items to the workers.
    static void SetThreadless(bool threadless);
    static bool IsThreadless();
    /// Blocks until no work is queued for or running on the workers (threadless items are left
    /// for RunDue). For tests and shutdown; never from a work item.
    static void WaitIdle();
    /// Runs the threadless items queued before the call, on the calling (main) thread.
    /// Scheduler::RunDue calls it. Returns how many ran.
    static int RunPending();

    /// Number of worker threads the pool uses (usable cores less one, at least one).
    unsigned workerCount() const { return workerCount_; }
    /// Threads the process can run at once: the cores its affinity allows where the system
    /// tells (a process pinned to two cores gets 2, whatever the machine has), else the
    /// hardware's count; at least 1.
    static unsigned UsableCores();

    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

private:
    using Item = std::pair<WorkItem, std::any>;

    ThreadPool();
    void StartWorkers();  // with mutex_ held
    void WorkerLoop();
    static void Run(Item& item);

    mutable std::mutex mutex_;
    std::condition_variable workReady_;
    std::condition_variable idle_;
    std::deque<Item> queue_;          // for the workers
    std::vector<Item> mainThread_;    // threadless items, for RunPending
    std::vector<std::thread> workers_;
    unsigned workerCount_ = 1;
    unsigned busy_ = 0;
    bool threadless_ = false;
    bool stopping_ = false;
};

}  // namespace engine
