/*
 * Splits [0, count) into contiguous parts, one per thread. The calling thread works part 0 and
 * std::jthread helpers work the rest. The first exception raised by any part is passed on only
 * after all parts have ended.
 */
#include "statement/ParallelFor.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Below this a part would cost less than starting its thread.
constexpr std::size_t kLeastPart = 2048;
constexpr unsigned kMostThreads = 8;

}  // namespace

void ParallelFor(std::size_t count, const std::function<void(std::size_t, std::size_t)>& work) {
    // Threads are capped at 8 and at one per 2048 records. For example, 5000 records give 2 parts,
    // [0,2500) and [2500,5000), and under 4096 records the calling thread works alone. A
    // hardware_concurrency of 0 is clamped up to 1.
    const std::size_t threads = std::min<std::size_t>(
        {std::clamp(std::thread::hardware_concurrency(), 1u, kMostThreads), count / kLeastPart});
    if (threads <= 1) {
        if (count > 0) work(0, count);
        return;
    }
    std::mutex mutex;
    std::exception_ptr error;
    const auto part = [&](std::size_t i) {
        try {
            work(count * i / threads, count * (i + 1) / threads);
        } catch (...) {
            const std::lock_guard lock(mutex);
            if (!error) error = std::current_exception();
        }
    };
    {
        // Leaving this block joins every helper, so error is read only once all parts have ended.
        std::vector<std::jthread> helpers;
        for (std::size_t i = 1; i < threads; ++i) helpers.emplace_back(part, i);
        part(0);
    }
    if (error) std::rethrow_exception(error);
}
