// What --help and --version print, laid out for an 80-column terminal.
#pragma once

#include <CLI/CLI.hpp>

#include <string>
#include <string_view>

namespace host {

inline constexpr std::size_t HELP_WIDTH = 80;

// `text` broken at blanks into lines of at most `width` characters; line
// ends already in it are kept. A word longer than `width` stands alone.
std::string wrap(std::string_view text, std::size_t width);

// CLI11's help with each option shown as `--name=VALUE` and its description
// wrapped to fit beside it within HELP_WIDTH columns.
class HelpFormatter : public CLI::Formatter {
public:
    HelpFormatter();
    std::string make_option_opts(const CLI::Option* option) const override;
    std::string make_option_desc(const CLI::Option* option) const override;
};

// What follows the options: the keys, the exit codes and two examples.
std::string help_footer();

// The version, the licence and how this build was made: compiler, build
// type and which displays are in it.
std::string version_text();

} // namespace host
