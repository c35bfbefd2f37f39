#include "host/app/option_values.h"

#include "host/posix/output_file.h"
#include "host/values/whole_number.h"

namespace host {

CLI::Validator whole_number(std::uint64_t least, std::uint64_t most) {
    return CLI::Validator(
        [least, most](std::string& text) {
            const auto value = parse_whole_number(text);
            if (value && *value >= least && *value <= most) return std::string();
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
