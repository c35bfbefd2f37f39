#include "host/terminal/kitty_edits.h"

#include <array>

namespace host {
namespace {

struct Version {
    std::array<int, 3> numbers{}; // major, minor, patch
    bool prerelease = false;      // "1.4.0-dev": before that release
};

// "1.4.0", "1.4.0-main+6a2c1e", "0.26.5": the first three numbers, and
// whether a pre-release suffix follows them. Nothing where it starts with
// no number.
bool version_of(std::string_view text, Version& version) {
    std::size_t i = 0;
    for (std::size_t part = 0; part < version.numbers.size(); ++part) {
        if (i >= text.size() || text[i] < '0' || text[i] > '9') return part > 0;
        int n = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9' && n < 100000)
            n = n * 10 + (text[i++] - '0');
        version.numbers[part] = n;
        if (i < text.size() && text[i] == '-') version.prerelease = true;
        if (i >= text.size() || text[i] != '.') return true;
        ++i;
    }
    return true;
}

} // namespace

KittyEdits kitty_edits_for(std::string_view terminal) {
    // "name(version)" or "name version".
    const std::size_t end = terminal.find_first_of("( ");
    const std::string_view name = terminal.substr(0, end);
    const std::string_view version =
        end == std::string_view::npos ? std::string_view{} : terminal.substr(end + 1);
    // kitty, whose protocol it is, has carried them out (0.20) since before
    // it answered XTVERSION (0.21).
    if (name == "kitty") return KittyEdits::RootFrame;
    // Ghostty parsed and ignored animation frames until 1.4.0. A build
    // before that release may lack them.
    if (name == "ghostty") {
        Version v;
        if (!version_of(version, v)) return KittyEdits::None;
        constexpr std::array<int, 3> FIRST{1, 4, 0};
        if (v.numbers > FIRST || (v.numbers == FIRST && !v.prerelease))
            return KittyEdits::RootFrame;
    }
    // WezTerm lists frames as done but not the animation control, keeps its
    // kitty images behind an option and is known to part from kitty's
    // behaviour; Konsole implements no animation. Unverified is a stale
    // picture, so: none.
    return KittyEdits::None;
}

} // namespace host
