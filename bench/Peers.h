// The peers' figures: the browsers a tester would use instead, started and driven from outside.
#pragma once

#include <sys/types.h>

#include <string>

namespace bench {

// Clicks in KeshIE's window at a place of its own, through XTEST; with `text`, then types it.
// Gives the process's last visible window this size.
void ResizeWindow(pid_t pid, int width, int height);

void ClickAt(pid_t pid, int x, int y, const std::string& text = "");

// KeshIE takes no address on its command line: the runner types it into the address box and
// presses Enter, as a tester does, through the X server (xdotool).
void TypeAddress(pid_t pid, const std::string& url);

// Start-up (process start to the first page's load event, as the server sees its beacon) and
// memory (the process tree's PSS 3 s after the beacon), alternating the programs every round
// after a warm-up round.
void StartUpAgainstPeers();

// Page loads in the loop, every program started at its first page: the median of each
// program's loads after the first two of every start, alternating the programs every round.
void LoadsAgainstPeers();

// The same over real pages (RealPages.h): every page of the loop timed once a start.
void RealPagesAgainstPeers();

}  // namespace bench
