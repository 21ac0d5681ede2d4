#pragma once
// Work spread over a few threads: items 0 .. count-1 handed out in order, one
// at a time, to whichever worker is free. The calling thread only waits; it
// is the one thread that asks `stop`, so a window can process its events
// there while the workers run.

#include <atomic>
#include <cstdint>
#include <functional>

namespace divere {

// How many threads to use when the user does not say: the machine's cores.
unsigned DefaultJobs();

// Runs work(worker, item) for every item on min(jobs, count) threads (worker
// is 0 .. jobs-1, so each can keep state of its own). The calling thread
// asks `stop` (when given) about every 10 ms. Once it says true, or
// `cancel` is set (by a worker, or by stop), no further item is handed out;
// `cancel` stays set so that the items under way can end early. An exception
// thrown by work cancels the rest and is thrown again here, after every
// worker has ended.
void RunPool(unsigned jobs, std::uint64_t count, std::atomic<bool>& cancel,
             const std::function<void(unsigned worker, std::uint64_t item)>& work,
             const std::function<bool()>& stop = {});

}  // namespace divere
