// The command line's words, checked for what the option parser would take
// in a way the user did not mean, or report in its own words.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace host {

// "<option>: <what is wrong>" for the first of: an option given twice, an
// option written `--name=` with nothing after the '=' (the parser would take
// the next word as its value), or a value given to one of `flags`.
std::optional<std::string> argument_problem(std::span<const std::string> words,
                                            std::span<const std::string_view> flags);

// "<option>: <what is wrong>" for a word the parser had no use for; one
// after "--" is not an option, whatever it looks like.
std::string unused_argument_problem(std::string_view word, bool after_options);

} // namespace host
