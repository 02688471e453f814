/*
 * Folds a clock reading into one number: 2 s and 5 ns give 2000000005.
 */
#include "host_clock.h"

#include <time.h>

namespace aspl {

UInt64 HostTicksNow() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<UInt64>(now.tv_sec) * 1000000000u + static_cast<UInt64>(now.tv_nsec);
}

}  // namespace aspl
