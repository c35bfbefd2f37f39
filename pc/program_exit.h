// The one exception that crosses the program's code: ending the program.
#pragma once

namespace pc {

struct ProgramExit {
    int code;
};

} // namespace pc
