// Synchronized update (DEC private mode 2026): terminals that know it hold the
// screen until the end mark, so that an update shows at once; others ignore
// both marks.
#pragma once

namespace host {

inline constexpr char BEGIN_SYNCHRONIZED_UPDATE[] = "\x1b[?2026h";
inline constexpr char END_SYNCHRONIZED_UPDATE[] = "\x1b[?2026l";

} // namespace host
