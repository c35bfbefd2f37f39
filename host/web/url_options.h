// The page's options, read from its address: the command line's names and
// values (seed, frames, panning, map) and the dialogue's answers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace web {

inline constexpr std::size_t ANSWER_COUNT = 7;

struct PageOptions {
    std::optional<std::uint64_t> seed;
    std::optional<std::uint64_t> frames;
    bool panning_per_line = false; // panning=line
    bool map = false;
    // The dialogue's answers, first question first; fewer than seven leave
    // the rest to be typed.
    std::optional<std::vector<std::string>> answers;
};

// The parameters as the address holds them, already percent-decoded, in
// their order. Nothing, with `problem` set to "<name>: what is wrong", for
// the first one that is wrong.
std::optional<PageOptions>
parse_page_options(const std::vector<std::pair<std::string, std::string>>& parameters,
                   std::string& problem);

// `answers`: the answers separated by commas; "\," is a comma within an
// answer and "\\" a backslash, so that any text, the empty answer included,
// can be given.
std::optional<std::vector<std::string>> split_answers(const std::string& text,
                                                      std::string& problem);

// The answers written as `answers` takes them: split_answers' inverse.
std::string join_answers(const std::vector<std::string>& answers);

} // namespace web
