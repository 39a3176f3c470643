// Makes the text of many rows on several threads, a batch of rows at a time, and hands the batches
// over in row order: a file of a million rows is written at the pace of every core, not of one.
#pragma once

#include <functional>
#include <string>

// Calls make(first, last, text) for consecutive row ranges covering [0, rowCount), each with an
// empty text to fill, on worker threads, and take(text) on the calling thread with each batch's
// text in row order. At most a few batches per thread wait to be taken, so the memory held stays
// small whatever rowCount is. make must only read what other threads read too. An exception
// from make or take stops the work and is raised here once every thread has ended; the batches
// after it are never taken.
void MakeInOrder(int rowCount,
                 const std::function<void(int first, int last, std::string& text)>& make,
                 const std::function<void(const std::string& text)>& take);
