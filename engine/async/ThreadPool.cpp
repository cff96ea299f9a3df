/*
 * Runs work items on background threads or, in threadless mode, on the thread that calls
 * RunPending. Queue puts an item in queue_ for the workers or in mainThread_ for RunPending. One
 * mutex guards both lists, the flags and the busy count; items run with it released, so they may
 * queue more work. Threads start only when the first item needs them.
 */
#include "engine/async/ThreadPool.h"

#include "engine/async/MainThreadQueue.h"
#include "engine/core/Log.h"

#include <exception>
#include <stdexcept>
#include <string>

#if defined(__linux__)
#include <sched.h>
#endif

namespace engine {
namespace {
// Lets WaitIdle recognise a worker: the item calling it keeps busy_ above zero, so the wait could
// never end.
thread_local bool onWorker = false;
}

unsigned ThreadPool::UsableCores() {
#if defined(__linux__)
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    // The mask holds the cores this thread may run on, which can be fewer than the machine has.
    if (sched_getaffinity(0, sizeof(allowed), &allowed) == 0) {
        const int count = CPU_COUNT(&allowed);
        if (count > 0) return static_cast<unsigned>(count);
    }
#endif
    const unsigned hardware = std::thread::hardware_concurrency();
    return hardware > 0 ? hardware : 1;
}

ThreadPool::ThreadPool() {
    const unsigned usable = UsableCores();
    // Leaves one core for the main thread: 8 usable cores give 7 workers, while a single core
    // still gets 1.
    workerCount_ = usable > 1 ? usable - 1 : 1;
    // Statics die in reverse order of construction: make sure what workers use outlives them.
    MainThreadQueue::Default();
    Log::RemoveSink(0);  // no sink has id 0: this only brings the log's state to life
}

ThreadPool::~ThreadPool() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        // Items not yet begun are dropped; one already running is finished, since join waits for
        // it.
        queue_.clear();
    }
    workReady_.notify_all();
    idle_.notify_all();
    for (auto& t : workers_) t.join();
}

ThreadPool& ThreadPool::Default() {
    static ThreadPool pool;
    return pool;
}

void ThreadPool::Queue(WorkItem work, std::any state) {
    if (!work) return;
    ThreadPool& p = Default();
    {
        std::lock_guard lock(p.mutex_);
        if (p.threadless_) {
            p.mainThread_.emplace_back(std::move(work), std::move(state));
            return;
        }
        if (p.stopping_) return;
        p.StartWorkers();
        p.queue_.emplace_back(std::move(work), std::move(state));
    }
    p.workReady_.notify_one();
}

void ThreadPool::SetThreadless(bool threadless) {
    ThreadPool& p = Default();
    {
        std::lock_guard lock(p.mutex_);
        p.threadless_ = threadless;
        // Switching to threadless leaves items already in queue_ to the workers. Switching back
        // hands them the parked items in their order.
        if (threadless || p.mainThread_.empty()) return;
        p.StartWorkers();
        for (auto& item : p.mainThread_) p.queue_.push_back(std::move(item));
        p.mainThread_.clear();
    }
    p.workReady_.notify_all();
}

bool ThreadPool::IsThreadless() {
    ThreadPool& p = Default();
    std::lock_guard lock(p.mutex_);
    return p.threadless_;
}

void ThreadPool::WaitIdle() {
    if (onWorker) throw std::logic_error("ThreadPool::WaitIdle called from a work item would wait for itself");
    ThreadPool& p = Default();
    std::unique_lock lock(p.mutex_);
    // A running item has already left queue_, so busy_ is tested too. Items parked in mainThread_
    // are not waited for.
    p.idle_.wait(lock, [&] { return p.queue_.empty() && p.busy_ == 0; });
}

int ThreadPool::RunPending() {
    ThreadPool& p = Default();
    std::vector<Item> batch;
    {
        std::lock_guard lock(p.mutex_);
        // Swapping the list out lets items run unlocked; one queued by them in threadless mode
        // waits for the next call.
        batch.swap(p.mainThread_);
    }
    for (auto& item : batch) Run(item);
    return static_cast<int>(batch.size());
}

void ThreadPool::StartWorkers() {
    if (!workers_.empty()) return;
    workers_.reserve(workerCount_);
    for (unsigned i = 0; i < workerCount_; ++i) workers_.emplace_back([this] { WorkerLoop(); });
}

void ThreadPool::WorkerLoop() {
    onWorker = true;
    std::unique_lock lock(mutex_);
    for (;;) {
        workReady_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
        if (stopping_) return;
        Item item = std::move(queue_.front());
        queue_.pop_front();
        // Counted under the same lock that took the item out, so WaitIdle cannot see an empty
        // queue and no busy worker in between.
        ++busy_;
        lock.unlock();
        Run(item);
        item = {};  // the state's destructor runs off the lock too
        lock.lock();
        --busy_;
        if (queue_.empty() && busy_ == 0) idle_.notify_all();
    }
}

// An exception leaving a thread's function would terminate the program, so it ends here and is
// logged.
void ThreadPool::Run(Item& item) {
    try {
        item.first(std::move(item.second));
    } catch (const std::exception& e) {
        Log::Error(std::string("Background work failed: ") + e.what());
    } catch (...) {
        Log::Error("Background work failed: unknown exception");
    }
}

}  // namespace engine
