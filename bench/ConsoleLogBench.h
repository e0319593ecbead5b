// The console log's figures: its cost on page loads, written into a file against not kept at
// all, and capture mode's time to its first picture.
#pragma once

#include "InProcess.h"
#include "Measures.h"

#include <vector>

namespace bench {

// Two main windows side by side, alternating: one whose browser layer writes every console
// message into a file (ours), one made without a console log (the "bare" column); on the
// frameset, the 200 KB page and a page that logs 10,000 lines (to its DocumentComplete, and
// to the file's 10,000th line against the other's DocumentComplete).
std::vector<Figure> ConsoleLogCost(InProcess& in);

// `KeshIE --screenshot=FILE --screenshot-delay=0 ADDRESS` from its start to the picture's file,
// against the bare view from its start to the end of its load of the same address.
Figure CaptureTime(InProcess& in);

}  // namespace bench
