#pragma once

namespace platform {

// The processors this process may run on: its CPU affinity (as `taskset` or a
// container's cpuset narrows it), not every processor of the machine. At least 1.
unsigned usableProcessorCount();

}  // namespace platform
