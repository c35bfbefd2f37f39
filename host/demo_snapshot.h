// The demo's state as the host reports it: read from the program's globals
// and the adapter's registers.
#pragma once

#include "host/dumps.h"

namespace host {

DemoState capture_demo_state(pc::Machine& machine);

} // namespace host
