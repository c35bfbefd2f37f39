// Whether a terminal carries out edits of a kitty image in place (root-frame
// edits, `a=f`): they belong to the protocol's animation part, which many
// terminals that draw kitty images parse and ignore, so that the picture
// would go stale while the pan still worked. Judged from the terminal's name
// and version as it answers XTVERSION.
#pragma once

#include <string_view>

namespace host {

enum class KittyEdits {
    None,      // the image is only ever sent whole
    RootFrame, // changed rectangles are written into the image's root frame
};

// `terminal` is the text of the XTVERSION answer ("kitty(0.26.5)",
// "ghostty 1.4.0"), empty where the terminal gave none. Only the terminals
// known to carry the edits out get them.
KittyEdits kitty_edits_for(std::string_view terminal);

} // namespace host
