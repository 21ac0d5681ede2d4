/*
 * Runs work(worker, item) for items 0..count-1 on up to `jobs` threads, each pulling the next item
 * from a shared atomic counter. The calling thread waits on a condition variable in 10 ms slices
 * and asks `stop` between them. The first exception from a worker or from `stop` is kept under the
 * mutex and thrown again after every thread is joined.
 */
#include "engine/work_pool.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace divere {

unsigned DefaultJobs() { return std::max(1u, std::thread::hardware_concurrency()); }

void RunPool(unsigned jobs, std::uint64_t count, std::atomic<bool>& cancel,
             const std::function<void(unsigned, std::uint64_t)>& work, const std::function<bool()>& stop) {
  if (count == 0) return;
  // For example, jobs 8 and count 3 give 3 threads, and jobs 0 counts as 1.
  const auto threads = static_cast<unsigned>(std::clamp<std::uint64_t>(count, 1, std::max(jobs, 1u)));
  std::atomic<std::uint64_t> next{0};
  std::mutex mutex;
  std::condition_variable ended;
  unsigned running = threads;
  std::exception_ptr failure;

  auto worker = [&](unsigned w) {
    try {
      for (;;) {
        if (cancel.load(std::memory_order_relaxed)) break;
        const std::uint64_t item = next.fetch_add(1, std::memory_order_relaxed);
        // fetch_add may run past count; every worker that draws such an item stops there.
        if (item >= count) break;
        work(w, item);
      }
    } catch (...) {
      std::lock_guard lock(mutex);
      if (!failure) failure = std::current_exception();
      cancel = true;
    }
    std::lock_guard lock(mutex);
    if (--running == 0) ended.notify_all();
  };

  std::vector<std::thread> pool;
  pool.reserve(threads);
  try {
    for (unsigned w = 0; w < threads; ++w) pool.emplace_back(worker, w);
  } catch (...) {
    // No thread could be started for the rest: those workers never run.
    std::lock_guard lock(mutex);
    // Workers that never started are taken off the count so that the wait ends once the started
    // ones finish; with none started, the exception goes to the caller.
    running -= threads - static_cast<unsigned>(pool.size());
    if (pool.empty()) throw;
  }
  {
    std::unique_lock lock(mutex);
    while (running > 0) {
      if (ended.wait_for(lock, std::chrono::milliseconds(10), [&] { return running == 0; })) break;
      if (stop && !cancel.load(std::memory_order_relaxed)) {
        lock.unlock();
        bool stopNow = true;
        std::exception_ptr thrown;
        try {
          // The mutex is released while stop runs, so workers can finish meanwhile; if stop
          // throws, stopNow stays true and the run is cancelled.
          stopNow = stop();
        } catch (...) {
          thrown = std::current_exception();
        }
        lock.lock();
        if (thrown && !failure) failure = thrown;
        if (stopNow) cancel = true;
      }
    }
  }
  for (std::thread& t : pool) t.join();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace divere
