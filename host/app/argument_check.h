// What CLI11 would take in a way the user did not mean, or would report in
// words of its own: the command line's words checked before it parses them,
// and its complaints put in vgapan's terms.
#pragma once

#include <CLI/CLI.hpp>

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace host {

// "<option>: <what is wrong>" for the first word written `--name=` with
// nothing after the '=' (CLI11 would take the next word as its value), or
// `--flag=value` for one of the app's flags (CLI11 takes `--map=true`).
std::optional<std::string> argument_problem(std::span<const std::string> words,
                                            const CLI::App& app);

// "<option>: given more than once" or "<option>: needs a value", for CLI11's
// complaint that an option had too many or too few values.
std::string mismatch_problem(const CLI::ArgumentMismatch& error, const CLI::App& app);

// "<option>: <what is wrong>" for a word the parser had no use for; one
// after "--" is not an option, whatever it looks like.
std::string unused_argument_problem(std::string_view word, bool after_options);

} // namespace host
