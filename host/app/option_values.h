// The checks of option values, as CLI11 validators that say what is wrong in
// vgapan's own words ("'x11' is not one of auto, window, terminal, none");
// CLI11 puts the option's name in front.
#pragma once

#include <CLI/CLI.hpp>

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace host {

// A whole number from `least` to `most`, as parse_whole_number takes it
// (CLI11's own conversion would take a sign, blanks and hex).
CLI::Validator whole_number(std::uint64_t least, std::uint64_t most);

// "'text' is not one of a, b, c".
std::string not_one_of(const std::string& text, std::span<const char* const> names);

// One of `values`, given by the name `name` gives it. The name is turned into
// the value's number, which CLI11 stores into the enum.
template <typename Enum, std::size_t N>
CLI::Validator one_of(const std::array<Enum, N>& values, const char* (*name)(Enum)) {
    return CLI::Validator(
        [values, name](std::string& text) {
            std::array<const char*, N> names{};
            for (std::size_t i = 0; i < N; ++i) {
                names[i] = name(values[i]);
                if (text == names[i]) {
                    text = std::to_string(static_cast<int>(values[i]));
                    return std::string();
                }
            }
            return not_one_of(text, names);
        },
        "");
}

// A file the run can make or replace (see output_path_problem).
CLI::Validator writable_file();

// An existing directory that takes new files.
CLI::Validator writable_directory();

} // namespace host
