// Lines of another source, taken from it on a thread of its own: reading and decoding a large file
// goes on while the reader works on the lines already taken.
#pragma once

#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "statement/TextDecoding.h"

class ReadAheadLines final : public LineSource {
public:
    // Starts taking source's lines at once. A failure of the source reaches the caller from
    // AtEnd or Take once every line before it was taken.
    explicit ReadAheadLines(std::unique_ptr<LineSource> source);
    // Stops the thread; lines not taken yet are dropped.
    ~ReadAheadLines() override;
    ReadAheadLines(const ReadAheadLines&) = delete;
    ReadAheadLines& operator=(const ReadAheadLines&) = delete;

    bool AtEnd() override;
    std::string_view Take() override;

private:
    // Consecutive lines copied into one text.
    struct Batch {
        std::string text;
        std::vector<std::size_t> ends;  // where each line ends in text
        std::exception_ptr error;       // raised after the lines
        bool last = false;              // no batch follows
        std::string_view Line(std::size_t i) const;
        void Clear();
    };

    void Produce();
    // A batch with lines left to take, waited for; false at the end of the lines.
    bool Ensure();
    // At the end of the lines: the source and the spare batches are freed while the reader still
    // works on what it read; only the batch with the last line taken is kept.
    void Release();

    std::unique_ptr<LineSource> FSource;  // used by the thread alone; freed at the end
    std::mutex FMutex;
    std::condition_variable FChanged;
    std::deque<std::unique_ptr<Batch>> FReady;
    std::vector<std::unique_ptr<Batch>> FSpare;  // taken batches, for their buffers
    bool FStopped = false;
    std::unique_ptr<Batch> FCurrent;   // the batch lines are taken from
    std::unique_ptr<Batch> FPrevious;  // holds the last line taken when FCurrent has none yet
    std::size_t FNext = 0;             // the next line of FCurrent
    std::thread FThread;               // last: started once everything else is in place
};
