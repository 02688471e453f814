// The host clock the kit stamps zero time stamps with: nanoseconds of the
// monotonic clock, one tick per nanosecond.
#ifndef KD_PLATFORM_ASPL_HOST_CLOCK_H_
#define KD_PLATFORM_ASPL_HOST_CLOCK_H_

#include <CoreFoundation/CFBase.h>

namespace aspl {

UInt64 HostTicksNow();
inline constexpr Float64 kHostTicksPerSecond = 1e9;

}  // namespace aspl

#endif  // KD_PLATFORM_ASPL_HOST_CLOCK_H_
