// The soak: one program's memory, descriptors and load times over a thousand loads.
#pragma once

namespace bench {

// One run of KeshIE: 1,000 loads cycling the three pages, then 1,000 runs of the script box.
void SoakRun();

}  // namespace bench
