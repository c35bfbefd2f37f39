/*
 * Puts problems with the command line into one-line messages of the form "name: problem". One
 * function reads the raw words against the options the CLI11 app defines, another rewords a CLI11
 * mismatch error, and the third words a leftover argument. The first two share a lookup by long
 * option name.
 */
#include "host/app/argument_check.h"

namespace host {
namespace {

// The app's option of that name ("--seed"), if any.
const CLI::Option* find_option(const CLI::App& app, std::string_view name) {
    for (const CLI::Option* option : app.get_options()) {
        for (const std::string& long_name : option->get_lnames())
            if (name == "--" + long_name) return option;
    }
    return nullptr;
}

} // namespace

std::optional<std::string> argument_problem(std::span<const std::string> words,
                                            const CLI::App& app) {
    for (const std::string& word : words) {
        if (word == "--") break; // the rest are not options
        if (word.size() <= 2 || word.compare(0, 2, "--") != 0) continue;
        const std::size_t equals = word.find('=');
        if (equals == std::string::npos) continue;
        const std::string name = word.substr(0, equals);
        const CLI::Option* option = find_option(app, name);
        // Tested before the empty value, so that `--map=` is told the flag takes no value.
        if (option != nullptr && option->get_expected_max() == 0) return name + ": takes no value";
        // In `--seed=` the '=' is at 6 and the size is 7, so nothing follows it.
        if (equals + 1 == word.size()) return name + ": no value after '='";
    }
    return std::nullopt;
}

std::string mismatch_problem(const CLI::ArgumentMismatch& error, const CLI::App& app) {
    const std::string what = error.what();
    const std::string name = what.substr(0, what.find(':'));
    const CLI::Option* option = find_option(app, name);
    if (option != nullptr && option->count() > 1) return name + ": given more than once";
    return name + ": needs a value";
}

std::string unused_argument_problem(std::string_view word, bool after_options) {
    // A lone "-" has size 1 and gets the second message.
    if (!after_options && word.size() > 1 && word.front() == '-')
        return std::string(word.substr(0, word.find('='))) + ": there is no such option";
    return "'" + std::string(word) + "': vgapan takes options only";
}

} // namespace host
