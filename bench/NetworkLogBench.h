// The network log's figures: its cost on the page loads, the files of a folder for them over
// many pages, and its bound under a page that never stops asking.
#pragma once

#include "InProcess.h"
#include "Measures.h"

#include <vector>

namespace bench {

// The same loads in two main windows side by side, alternating: one whose browser layer keeps
// the network log (ours), one made without it (the "bare" column).
std::vector<Figure> NetworkLogCost(InProcess& in);

// The browser layer with a folder for the logs, over `KESHIE_BENCH_HAR_PAGES` pages (100): one
// file a page, each checked by the HAR schema's validator; then a page that fetches every few
// milliseconds for `KESHIE_BENCH_HAR_SECONDS` (60): the log keeps its first 5,000 entries and
// the program's memory stays flat. Prints what it found; throws when a check fails.
void NetworkLogFiles();

// What a page's file and a saved log cost the UI thread, for a page of 100 requests and a full
// log of 5,000 (three headers each way, no bodies): made and written on it (the "bare" column,
// as it was), against handing a page's log, or a copy of the shown one, to the worker. Beside
// them, absolute: the text alone, and the worker's whole write until its outcome is told.
std::vector<Figure> HarFileCost();

}  // namespace bench
