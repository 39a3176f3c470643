// Runs one step over a range of records on several threads at once, for steps where each record's
// work reads nothing that another record's work writes.
#pragma once

#include <cstddef>
#include <functional>

// Calls work(first, last) for parts that together cover [0, count) once, some on other threads,
// and returns when all are done. Small ranges are worked on the calling thread alone. The first
// exception raised by a part reaches the caller once every part has ended.
void ParallelFor(std::size_t count,
                 const std::function<void(std::size_t first, std::size_t last)>& work);
