/*
 * Builds CLI11 validators from lambdas that return an empty string to accept a value and the
 * complaint to refuse it.
 */
#include "host/app/option_values.h"

#include "host/posix/output_file.h"

#include <charconv>

namespace host {

CLI::Validator whole_number(std::uint64_t least, std::uint64_t most) {
    // The bounds are captured by value because the validator outlives this call.
    return CLI::Validator(
        [least, most](std::string& text) {
            std::uint64_t value = 0;
            const char* const end = text.data() + text.size();
            const bool digits = !text.empty() && text.front() >= '0' && text.front() <= '9';
            const auto [stop, error] = std::from_chars(text.data(), end, value);
            // "12x" fails because parsing stops before the end, and a number beyond 64 bits sets
            // the error. With bounds 1 and 8, "9" parses but fails the range.
            if (digits && error == std::errc{} && stop == end && value >= least && value <= most)
                return std::string();
            return "'" + text + "' is not a whole number from " + std::to_string(least) + " to " +
                   std::to_string(most);
        },
        "");
}

std::string not_one_of(const std::string& text, std::span<const char* const> names) {
    std::string message = "'" + text + "' is not one of ";
    for (std::size_t i = 0; i < names.size(); ++i)
        message += (i > 0 ? ", " : "") + std::string(names[i]);
    return message;
}

CLI::Validator writable_file() {
    return CLI::Validator(
        [](std::string& path) {
            // No problem reported means an empty string, which accepts the path.
            const auto why = output_path_problem(path);
            return why ? "cannot write '" + path + "': " + *why : std::string();
        },
        "");
}

CLI::Validator writable_directory() {
    return CLI::Validator(
        [](std::string& dir) { return output_directory_problem(dir).value_or(std::string()); }, "");
}

} // namespace host
