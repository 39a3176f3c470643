/*
 * Splits rows into batches of kBatchRows. Worker threads claim batch numbers in turn under one
 * mutex and write each batch into one of 2*threads slots, chosen by the batch number modulo the
 * window. The calling thread waits for each batch in order, passes it to take and frees its slot.
 * A worker starts batch b only while b < FTaken + FWindow, so a slot is never refilled before its
 * earlier batch has been taken. Errors travel in the slot to the calling thread. Stop wakes
 * waiting workers, and the jthreads are joined before MakeInOrder raises.
 */
#include "app/OrderedBatches.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Rows a batch: large enough that handing a batch over costs nothing beside making it.
constexpr int kBatchRows = 2048;
constexpr unsigned kMostThreads = 8;

struct Slot {
    std::string text;
    std::exception_ptr error;
    bool ready = false;
};

class Batches {
public:
    // FCount is the row count divided by kBatchRows, rounded up. Example: 5000 rows give
    // (5000+2047)/2048 = 3 batches: [0,2048), [2048,4096) and [4096,5000).
    Batches(int rowCount, int threads, const std::function<void(int, int, std::string&)>& make)
        : FRowCount(rowCount),
          FCount((rowCount + kBatchRows - 1) / kBatchRows),
          FWindow(2 * threads),
          FSlots(static_cast<std::size_t>(FWindow)),
          FMake(make) {}

    int Count() const { return FCount; }

    void Work() {
        for (;;) {
            int batch;
            {
                std::unique_lock lock(FMutex);
                FTakenChanged.wait(
                    lock, [&] { return FStopped || FNext >= FCount || FNext < FTaken + FWindow; });
                if (FStopped || FNext >= FCount) return;
                batch = FNext++;
            }
            // The batch FWindow before this one, which used the slot, has been taken.
            Slot& slot = SlotOf(batch);
            // The slot still holds the text of the batch FWindow earlier, which has already been
            // taken, so it is cleared before make fills it.
            slot.text.clear();
            std::exception_ptr error;
            try {
                const int first = batch * kBatchRows;
                FMake(first, std::min(first + kBatchRows, FRowCount), slot.text);
            } catch (...) {
                error = std::current_exception();
            }
            {
                // ready and error are set under the mutex that Made waits on, so the wait cannot
                // miss them.
                const std::lock_guard lock(FMutex);
                slot.error = error;
                slot.ready = true;
            }
            FMadeChanged.notify_all();
        }
    }

    // The made batch, waited for.
    Slot& Made(int batch) {
        Slot& slot = SlotOf(batch);
        std::unique_lock lock(FMutex);
        FMadeChanged.wait(lock, [&] { return slot.ready; });
        return slot;
    }

    void Taken(int batch) {
        {
            const std::lock_guard lock(FMutex);
            // ready is reset before FTaken moves on, so that Made for the batch FWindow later
            // waits for the new text rather than seeing the old one.
            SlotOf(batch).ready = false;
            FTaken = batch + 1;
        }
        FTakenChanged.notify_all();
    }

    void Stop() {
        {
            const std::lock_guard lock(FMutex);
            FStopped = true;
        }
        FTakenChanged.notify_all();
    }

private:
    Slot& SlotOf(int batch) { return FSlots[static_cast<std::size_t>(batch % FWindow)]; }

    const int FRowCount;
    const int FCount;
    const int FWindow;  // batches made or being made beyond the last one taken, at most
    std::vector<Slot> FSlots;
    const std::function<void(int, int, std::string&)>& FMake;
    std::mutex FMutex;
    std::condition_variable FMadeChanged, FTakenChanged;
    int FNext = 0;
    int FTaken = 0;
    bool FStopped = false;
};

}  // namespace

void MakeInOrder(int rowCount, const std::function<void(int, int, std::string&)>& make,
                 const std::function<void(const std::string&)>& take) {
    if (rowCount <= 0) return;
    // hardware_concurrency may return 0. The clamp keeps the thread count between 1 and 8.
    const int threads =
        static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, kMostThreads));
    // On one core, or for a single batch's worth of rows, make runs once on the calling thread,
    // with no threads started.
    if (threads == 1 || rowCount <= kBatchRows) {
        std::string text;
        make(0, rowCount, text);
        take(text);
        return;
    }
    Batches batches(rowCount, threads, make);
    std::exception_ptr error;
    {
        // The jthreads join when this block ends, so every worker has stopped before batches goes
        // away and before an error is raised.
        std::vector<std::jthread> workers;
        for (int i = 0; i < threads; ++i) workers.emplace_back([&] { batches.Work(); });
        for (int batch = 0; batch < batches.Count(); ++batch) {
            Slot& slot = batches.Made(batch);
            try {
                if (slot.error) std::rethrow_exception(slot.error);
                take(slot.text);
            } catch (...) {
                error = std::current_exception();
                // After an error, the later batches are left untaken. Workers waiting for room in
                // the window stay asleep until Stop wakes them.
                break;
            }
            batches.Taken(batch);
        }
        batches.Stop();
    }
    if (error) std::rethrow_exception(error);
}
