#pragma once
// Task pools. ComputeTaskPool runs scoped batches of jobs that must all end
// before the frame goes on (the calling thread works on the batch too).
// AsyncComputeTaskPool runs longer closures in the background; their Task is
// polled once per frame without blocking. A pool built with zero threads is
// deterministic: every job runs inline on the calling thread, in submission
// order. A job's exception travels to whoever takes its result.

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace engine {

// Worker threads per pool for a machine with `cores` hardware threads: a
// quarter (one to four) for the asynchronous pool, the rest for compute.
struct TaskPoolSizes {
    std::size_t compute = 1;
    std::size_t async_compute = 1;
};
TaskPoolSizes task_pool_sizes(std::size_t cores);
TaskPoolSizes default_task_pool_sizes();

// The result of a task whose pool shut down before the task ran.
class TaskCancelled : public std::runtime_error {
public:
    TaskCancelled() : std::runtime_error("task pool shut down before the task ran") {}
};

namespace detail {

// A fixed set of threads draining one queue. Jobs still queued at destruction
// are destroyed without running.
class WorkerPool {
public:
    explicit WorkerPool(std::size_t threads);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    void submit(std::move_only_function<void()> job);
    std::size_t thread_count() const { return threads_.size(); }

private:
    void run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::move_only_function<void()>> queue_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

template <class T>
using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

// One scope's batch. Jobs are claimed by index, so each runs exactly once, on
// whichever thread claims it; each writes only its own result slot.
template <class T>
struct ScopeState {
    std::vector<std::move_only_function<T()>> jobs;
    std::vector<std::optional<Stored<T>>> results;
    std::vector<std::exception_ptr> errors;
    std::atomic<std::size_t> next{0};
    std::mutex mutex;
    std::condition_variable all_done;
    std::size_t done = 0;

    std::size_t chunk = 1;  // jobs claimed per step, so tiny jobs do not fight over `next`
    std::atomic<std::size_t> helpers_left{0};

    void run_available() {
        std::size_t ran = 0;
        const std::size_t n = jobs.size();
        for (std::size_t first = next.fetch_add(chunk); first < n; first = next.fetch_add(chunk)) {
            const std::size_t last = std::min(n, first + chunk);
            for (std::size_t i = first; i < last; ++i) run_one(i);
            ran += last - first;
        }
        if (ran == 0) return;
        std::lock_guard lock(mutex);
        done += ran;
        if (done == n) all_done.notify_all();
    }

    void run_one(std::size_t i) {
        try {
            if constexpr (std::is_void_v<T>) {
                jobs[i]();
                results[i].emplace();
            } else {
                results[i].emplace(jobs[i]());
            }
        } catch (...) {
            errors[i] = std::current_exception();
        }
        jobs[i] = nullptr;  // captures die on the thread that ran the job, before the scope ends
    }

    void wait() {
        std::unique_lock lock(mutex);
        all_done.wait(lock, [&] { return done == jobs.size(); });
    }
};

template <class T>
struct TaskState {
    std::mutex mutex;
    std::condition_variable ready_cv;
    std::atomic<bool> ready{false};
    std::optional<Stored<T>> value;
    std::exception_ptr error;

    void finish(std::optional<Stored<T>> v, std::exception_ptr e) {
        {
            std::lock_guard lock(mutex);
            value = std::move(v);
            error = std::move(e);
            ready.store(true, std::memory_order_release);
        }
        ready_cv.notify_all();
    }
};

// Owned by the queued job: a job destroyed without running (pool shut down)
// still finishes its task, with TaskCancelled.
template <class T>
class TaskPromise {
public:
    explicit TaskPromise(std::shared_ptr<TaskState<T>> state) : state_(std::move(state)) {}
    TaskPromise(TaskPromise&&) noexcept = default;
    TaskPromise& operator=(TaskPromise&&) = delete;
    ~TaskPromise() {
        if (state_) state_->finish(std::nullopt, std::make_exception_ptr(TaskCancelled{}));
    }
    void set_value(Stored<T> v) { std::exchange(state_, nullptr)->finish(std::move(v), nullptr); }
    void set_error(std::exception_ptr e) { std::exchange(state_, nullptr)->finish(std::nullopt, std::move(e)); }

private:
    std::shared_ptr<TaskState<T>> state_;
};

template <class T, class F>
void run_into(TaskPromise<T>& promise, F& f) {
    try {
        if constexpr (std::is_void_v<T>) {
            f();
            promise.set_value(std::monostate{});
        } else {
            promise.set_value(f());
        }
    } catch (...) {
        promise.set_error(std::current_exception());
    }
}

}  // namespace detail

template <class T>
class ScopeRunner;

// Collects the jobs of one ComputeTaskPool::scope call.
template <class T = void>
class Scope {
public:
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

    template <class F>
    void spawn(F&& job) {
        static_assert(std::is_invocable_r_v<T, std::decay_t<F>&>, "a scope job must return the scope's result type");
        if (sealed_) throw std::logic_error("Scope::spawn called after the scope body returned");
        state_->jobs.emplace_back(std::forward<F>(job));
    }
    std::size_t size() const { return state_->jobs.size(); }

private:
    template <class>
    friend class ScopeRunner;
    explicit Scope(std::shared_ptr<detail::ScopeState<T>> state) : state_(std::move(state)) {}

    std::shared_ptr<detail::ScopeState<T>> state_;
    bool sealed_ = false;
};

template <class T>
class ScopeRunner {
    // Waking a thread costs the waker several microseconds, so the caller wakes
    // one helper and each helper wakes the next while work is left: the wake-ups
    // spread over the helpers and stop once the batch is taken.
    static void submit_helper(detail::WorkerPool* workers, const std::shared_ptr<detail::ScopeState<T>>& state) {
        workers->submit([workers, state] {
            if (state->next.load(std::memory_order_relaxed) < state->jobs.size()) {
                std::size_t left = state->helpers_left.load(std::memory_order_relaxed);
                while (left > 0 && !state->helpers_left.compare_exchange_weak(left, left - 1)) {
                }
                // The worker running this job keeps the pool alive while it submits.
                if (left > 0) submit_helper(workers, state);
            }
            state->run_available();
        });
    }

public:
    template <class Body>
    static std::vector<detail::Stored<T>> run(detail::WorkerPool* workers, Body&& body) {
        auto state = std::make_shared<detail::ScopeState<T>>();
        Scope<T> scope(state);
        std::forward<Body>(body)(scope);  // a throwing body leaves its jobs unrun
        scope.sealed_ = true;
        const std::size_t n = state->jobs.size();
        state->results.resize(n);
        state->errors.resize(n);
        if (workers != nullptr && n > 1) {
            const std::size_t helpers = std::min(workers->thread_count(), n - 1);
            state->chunk = std::max<std::size_t>(1, n / (8 * (helpers + 1)));
            state->helpers_left.store(helpers - 1, std::memory_order_relaxed);
            submit_helper(workers, state);
        }
        state->run_available();
        state->wait();
        // Everything the jobs left behind is released here on the caller's
        // thread; a helper that wakes late only drops an empty state.
        std::exception_ptr first_error;
        for (auto& error : state->errors) {
            if (error && !first_error) first_error = error;
            error = nullptr;
        }
        if (first_error) {
            state->results.clear();
            std::rethrow_exception(first_error);
        }
        std::vector<detail::Stored<T>> out;
        out.reserve(n);
        for (auto& r : state->results) out.push_back(std::move(*r));
        state->results.clear();
        return out;
    }
};

class ComputeTaskPool {
public:
    ComputeTaskPool() : ComputeTaskPool(default_task_pool_sizes().compute) {}
    // Zero threads: deterministic.
    explicit ComputeTaskPool(std::size_t threads);
    static ComputeTaskPool deterministic() { return ComputeTaskPool(0); }

    std::size_t thread_num() const { return workers_ ? workers_->thread_count() : 0; }
    bool is_deterministic() const { return workers_ == nullptr; }

    // Calls body(scope), where body spawns jobs returning T; runs them all and
    // returns when every one has ended. The results come in spawn order. When
    // jobs threw, the first thrower's exception (in spawn order) is rethrown
    // after all jobs have ended.
    template <class T = void, class Body>
    auto scope(Body&& body) -> std::conditional_t<std::is_void_v<T>, void, std::vector<T>> {
        auto results = ScopeRunner<T>::run(workers_.get(), std::forward<Body>(body));
        if constexpr (!std::is_void_v<T>) return results;
    }

private:
    std::shared_ptr<detail::WorkerPool> workers_;
};

// The handle of one background closure. Move-only; dropping it discards the
// result (the closure still runs).
template <class T>
class Task {
public:
    static_assert(!std::is_reference_v<T>, "a task returns a value");
    using PollResult = std::conditional_t<std::is_void_v<T>, bool, std::optional<T>>;

    Task() = default;
    Task(Task&&) noexcept = default;
    Task& operator=(Task&&) noexcept = default;

    // Holds a result not taken yet (finished or not).
    bool valid() const { return state_ != nullptr; }
    // The result (value or exception) is ready; never blocks.
    bool is_finished() const { return state_ && state_->ready.load(std::memory_order_acquire); }

    // Non-blocking: the result once it is ready (the task is then spent), else
    // nothing. A void task gives true. The job's exception is rethrown here.
    PollResult poll() {
        if (!is_finished()) return PollResult{};
        if constexpr (std::is_void_v<T>) {
            take();
            return true;
        } else {
            return PollResult{take()};
        }
    }

    // Blocks until the result is ready, then returns it (or rethrows the job's
    // exception). The task is spent afterwards.
    T take() {
        if (!state_) throw std::logic_error("Task::take on a task without a result");
        auto state = std::exchange(state_, nullptr);
        {
            std::unique_lock lock(state->mutex);
            state->ready_cv.wait(lock, [&] { return state->ready.load(std::memory_order_acquire); });
        }
        if (state->error) std::rethrow_exception(state->error);
        if constexpr (!std::is_void_v<T>) return std::move(*state->value);
    }

    void wait() const {
        if (!state_) return;
        std::unique_lock lock(state_->mutex);
        state_->ready_cv.wait(lock, [&] { return state_->ready.load(std::memory_order_acquire); });
    }

private:
    friend class AsyncComputeTaskPool;
    explicit Task(std::shared_ptr<detail::TaskState<T>> state) : state_(std::move(state)) {}

    std::shared_ptr<detail::TaskState<T>> state_;
};

class AsyncComputeTaskPool {
public:
    AsyncComputeTaskPool() : AsyncComputeTaskPool(default_task_pool_sizes().async_compute) {}
    // Zero threads: deterministic (spawn runs the closure before it returns).
    explicit AsyncComputeTaskPool(std::size_t threads);
    static AsyncComputeTaskPool deterministic() { return AsyncComputeTaskPool(0); }

    std::size_t thread_num() const { return workers_ ? workers_->thread_count() : 0; }
    bool is_deterministic() const { return workers_ == nullptr; }

    // Const, so that a system holding Res<AsyncComputeTaskPool> may spawn;
    // the queue behind it is thread-safe.
    template <class F>
    auto spawn(F&& f) const -> Task<std::invoke_result_t<std::decay_t<F>&>> {
        using R = std::invoke_result_t<std::decay_t<F>&>;
        auto state = std::make_shared<detail::TaskState<R>>();
        detail::TaskPromise<R> promise(state);
        if (!workers_) {
            std::decay_t<F> job(std::forward<F>(f));
            detail::run_into<R>(promise, job);
        } else {
            workers_->submit([promise = std::move(promise), job = std::decay_t<F>(std::forward<F>(f))]() mutable {
                detail::run_into<R>(promise, job);
            });
        }
        return Task<R>(std::move(state));
    }

private:
    std::shared_ptr<detail::WorkerPool> workers_;
};

// Waits for a task and returns its result (or rethrows its exception).
template <class T>
T block_on(Task<T>& task) {
    return task.take();
}
template <class T>
T block_on(Task<T>&& task) {
    return task.take();
}

}  // namespace engine
