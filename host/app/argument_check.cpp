#include "host/app/argument_check.h"

#include <algorithm>
#include <set>

namespace host {

std::optional<std::string> argument_problem(std::span<const std::string> words,
                                            std::span<const std::string_view> flags) {
    std::set<std::string_view> seen;
    for (const std::string& word : words) {
        if (word == "--") break; // the rest are not options
        if (word.size() <= 2 || word.compare(0, 2, "--") != 0) continue;
        const std::size_t equals = word.find('=');
        const std::string_view name = std::string_view(word).substr(0, equals);
        const bool is_flag = std::find(flags.begin(), flags.end(), name) != flags.end();
        if (equals != std::string::npos && is_flag) return std::string(name) + ": takes no value";
        if (equals + 1 == word.size()) return std::string(name) + ": no value after '='";
        if (!seen.insert(name).second) return std::string(name) + ": given more than once";
    }
    return std::nullopt;
}

std::string unused_argument_problem(std::string_view word, bool after_options) {
    if (!after_options && word.size() > 1 && word.front() == '-')
        return std::string(word.substr(0, word.find('='))) + ": there is no such option";
    return "'" + std::string(word) + "': vgapan takes options only";
}

} // namespace host
