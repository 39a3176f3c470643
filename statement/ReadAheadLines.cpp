#include "statement/ReadAheadLines.h"

namespace {

// A batch is handed over at this size: large enough that handing over costs nothing beside the
// lines, small enough that the few batches waiting hold little memory.
constexpr std::size_t kBatchBytes = 1 << 18;
constexpr std::size_t kBatchLines = 1 << 14;
constexpr std::size_t kMostReady = 8;

}  // namespace

std::string_view ReadAheadLines::Batch::Line(std::size_t i) const {
    const std::size_t start = i == 0 ? 0 : ends[i - 1];
    return std::string_view(text).substr(start, ends[i] - start);
}

void ReadAheadLines::Batch::Clear() {
    text.clear();
    ends.clear();
    error = nullptr;
    last = false;
}

ReadAheadLines::ReadAheadLines(std::unique_ptr<LineSource> source)
    : FSource(std::move(source)), FThread([this] { Produce(); }) {}

ReadAheadLines::~ReadAheadLines() {
    {
        const std::lock_guard lock(FMutex);
        FStopped = true;
    }
    FChanged.notify_all();
    if (FThread.joinable()) FThread.join();
}

void ReadAheadLines::Release() {
    // The thread has handed over its last batch and touches nothing more.
    if (FThread.joinable()) FThread.join();
    FSource.reset();
    FSpare.clear();
}

void ReadAheadLines::Produce() {
    for (;;) {
        std::unique_ptr<Batch> batch;
        {
            const std::lock_guard lock(FMutex);
            if (FStopped) return;
            if (!FSpare.empty()) {
                batch = std::move(FSpare.back());
                FSpare.pop_back();
            }
        }
        if (!batch) batch = std::make_unique<Batch>();
        batch->Clear();
        std::string& text = batch->text;
        // A very long line costs its own size once more here, not the doubled room that
        // growing the text step by step would leave; the room is not kept for later batches.
        if (text.capacity() > 2 * kBatchBytes) std::string().swap(text);
        text.reserve(kBatchBytes + kBatchBytes / 4);
        try {
            while (text.size() < kBatchBytes && batch->ends.size() < kBatchLines) {
                if (FSource->AtEnd()) {
                    batch->last = true;
                    break;
                }
                const std::string_view line = FSource->Take();
                if (text.capacity() - text.size() < line.size())
                    text.reserve(text.size() + line.size());
                text.append(line);
                batch->ends.push_back(text.size());
            }
        } catch (...) {
            batch->error = std::current_exception();
            batch->last = true;
        }
        const bool last = batch->last;
        {
            std::unique_lock lock(FMutex);
            FChanged.wait(lock, [&] { return FStopped || FReady.size() < kMostReady; });
            if (FStopped) return;
            FReady.push_back(std::move(batch));
        }
        FChanged.notify_all();
        if (last) return;
    }
}

bool ReadAheadLines::Ensure() {
    while (!FCurrent || FNext == FCurrent->ends.size()) {
        if (FCurrent) {
            if (FCurrent->error) std::rethrow_exception(FCurrent->error);
            if (FCurrent->last) {
                Release();
                return false;
            }
        }
        std::unique_ptr<Batch> next;
        {
            std::unique_lock lock(FMutex);
            FChanged.wait(lock, [&] { return !FReady.empty(); });
            next = std::move(FReady.front());
            FReady.pop_front();
            // The last line taken stays where it is until the next one is taken.
            if (FCurrent && !FCurrent->ends.empty()) {
                if (FPrevious) FSpare.push_back(std::move(FPrevious));
                FPrevious = std::move(FCurrent);
            } else if (FCurrent) {
                FSpare.push_back(std::move(FCurrent));
            }
        }
        FChanged.notify_all();
        FCurrent = std::move(next);
        FNext = 0;
    }
    return true;
}

bool ReadAheadLines::AtEnd() {
    return !Ensure();
}

std::string_view ReadAheadLines::Take() {
    if (!Ensure()) return {};
    return FCurrent->Line(FNext++);
}
