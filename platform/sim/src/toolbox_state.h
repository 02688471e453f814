// Internals shared by the files of the simulated toolbox.
#ifndef KD_PLATFORM_SIM_TOOLBOX_STATE_H_
#define KD_PLATFORM_SIM_TOOLBOX_STATE_H_

#include <optional>

#include "sim/output_unit.h"

namespace sim {

// The status `call` is made to fail with, if any.
std::optional<OSStatus> InjectedFault(ToolboxCall call);

}  // namespace sim

#endif  // KD_PLATFORM_SIM_TOOLBOX_STATE_H_
