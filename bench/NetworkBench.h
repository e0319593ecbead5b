// The network conditions' figures: a throttled load against the profile's arithmetic, and what
// the program's proxy costs in processor time for each megabyte it relays.
#pragma once

#include "Measures.h"

#include <vector>

namespace bench {

// A page of twenty resources in the browser layer under a profile (latency 100 ms, 1,600 kbit/s
// down): its top-level DocumentComplete, against latency + size / rate for everything it asks.
// Then 20 MB through the proxy, unlimited, from a libsoup server to a libsoup client in this
// process: processor time per MB relayed, against the same transfer without the proxy.
std::vector<Figure> NetworkConditionsCost();

}  // namespace bench
