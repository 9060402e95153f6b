#include "engine/tasks/task_pool.hpp"

namespace engine {

TaskPoolSizes task_pool_sizes(std::size_t cores) {
    const std::size_t total = std::max<std::size_t>(cores, 1);
    TaskPoolSizes sizes;
    sizes.async_compute = std::clamp<std::size_t>(total / 4, 1, 4);
    sizes.compute = total > sizes.async_compute ? total - sizes.async_compute : 1;
    return sizes;
}

TaskPoolSizes default_task_pool_sizes() { return task_pool_sizes(std::thread::hardware_concurrency()); }

namespace detail {

WorkerPool::WorkerPool(std::size_t threads) {
    threads_.reserve(threads);
    for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { run(); });
}

WorkerPool::~WorkerPool() {
    std::deque<std::move_only_function<void()>> dropped;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        dropped.swap(queue_);
    }
    wake_.notify_all();
    for (auto& t : threads_) {
        // The last owner may be one of our own jobs; a thread cannot join itself.
        if (t.get_id() == std::this_thread::get_id()) {
            t.detach();
        } else {
            t.join();
        }
    }
    // Destroyed outside the lock: a dropped job finishes its task as cancelled.
    dropped.clear();
}

void WorkerPool::submit(std::move_only_function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void WorkerPool::run() {
    for (;;) {
        std::move_only_function<void()> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
            if (stopping_) return;
            job = std::move(queue_.front());
            queue_.pop_front();
        }
        // Pool jobs catch their own exceptions; this guard keeps a stray one
        // from ending the process.
        try {
            job();
        } catch (...) {
        }
    }
}

}  // namespace detail

ComputeTaskPool::ComputeTaskPool(std::size_t threads)
    : workers_(threads == 0 ? nullptr : std::make_shared<detail::WorkerPool>(threads)) {}

AsyncComputeTaskPool::AsyncComputeTaskPool(std::size_t threads)
    : workers_(threads == 0 ? nullptr : std::make_shared<detail::WorkerPool>(threads)) {}

}  // namespace engine
