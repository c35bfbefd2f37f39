#include "host/web/url_options.h"

#include "host/values/whole_number.h"

#include <set>

namespace web {
namespace {

bool parse_number(const std::string& name, const std::string& value,
                  std::optional<std::uint64_t>& into, std::string& problem) {
    into = host::parse_whole_number(value);
    if (into) return true;
    problem = name + ": '" + value + "' is not a whole number from 0 to 18446744073709551615";
    return false;
}

// A NUL, as the address writes it, so that the message shows where it was.
std::string shown(const std::string& text) {
    std::string out;
    for (const char c : text) out += c == '\0' ? std::string("%00") : std::string(1, c);
    return out;
}

// A NUL would end the text where the program reads it as a C string (the
// answers are typed, the values read as they are): refused, not cut short.
bool refuse_nul(const std::string& name, const std::string& value, std::string& problem) {
    if (name.find('\0') != std::string::npos) {
        problem = "'" + shown(name) + "': a parameter's name cannot hold a NUL (%00)";
        return true;
    }
    if (value.find('\0') != std::string::npos) {
        problem = name + ": '" + shown(value) + "' holds a NUL (%00), which no value may";
        return true;
    }
    return false;
}

// The page's parameters, each once: its name and how its value is taken.
struct Parameter {
    const char* name;
    bool (*take)(const std::string& value, PageOptions& options, std::string& problem);
};

const Parameter PARAMETERS[] = {
    {"seed", [](const std::string& value, PageOptions& o,
                std::string& problem) { return parse_number("seed", value, o.seed, problem); }},
    {"frames",
     [](const std::string& value, PageOptions& o, std::string& problem) {
         return parse_number("frames", value, o.frames, problem);
     }},
    {"panning",
     [](const std::string& value, PageOptions& o, std::string& problem) {
         if (value != "frame" && value != "line") {
             problem = "panning: '" + value + "' is not one of frame, line";
             return false;
         }
         o.panning_per_line = value == "line";
         return true;
     }},
    {"map",
     [](const std::string& value, PageOptions& o, std::string& problem) {
         // A flag, as on the command line: "?map" (or "map=").
         if (!value.empty()) {
             problem = "map: takes no value";
             return false;
         }
         o.map = true;
         return true;
     }},
    {"answers",
     [](const std::string& value, PageOptions& o, std::string& problem) {
         o.answers = split_answers(value, problem);
         return o.answers.has_value();
     }},
};

std::string known_names() {
    std::string names;
    for (const Parameter& p : PARAMETERS)
        names += (names.empty() ? "" : ", ") + std::string(p.name);
    return names;
}

} // namespace

std::optional<std::vector<std::string>> split_answers(const std::string& text,
                                                      std::string& problem) {
    // Starting with one answer makes n commas give n + 1 answers: "a,,b" gives three, the middle
    // one empty, and an empty text gives one empty answer, typed as Enter alone.
    std::vector<std::string> answers(1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == ',') {
            answers.emplace_back();
        } else if (c != '\\') {
            answers.back() += c;
        } else if (i + 1 < text.size() && (text[i + 1] == ',' || text[i + 1] == '\\')) {
            // Stepping over the escaped character keeps it from being read again as a separator or
            // a new escape: "a\,b,c" gives "a,b" and "c".
            answers.back() += text[++i];
        } else {
            problem = "answers: a backslash is written \\\\ and a comma within an answer \\,";
            return std::nullopt;
        }
    }
    if (answers.size() > ANSWER_COUNT) {
        problem = "answers: " + std::to_string(answers.size()) +
                  " answers given; the dialogue asks " + std::to_string(ANSWER_COUNT) +
                  " questions";
        return std::nullopt;
    }
    return answers;
}

std::string join_answers(const std::vector<std::string>& answers) {
    std::string text;
    for (std::size_t i = 0; i < answers.size(); ++i) {
        if (i > 0) text += ',';
        for (const char c : answers[i]) {
            if (c == ',' || c == '\\') text += '\\';
            text += c;
        }
    }
    return text;
}

std::optional<PageOptions>
parse_page_options(const std::vector<std::pair<std::string, std::string>>& parameters,
                   std::string& problem) {
    PageOptions options;
    std::set<std::string> seen;
    for (const auto& [name, value] : parameters) {
        if (refuse_nul(name, value, problem)) return std::nullopt;
        if (!seen.insert(name).second) {
            problem = name + ": given more than once";
            return std::nullopt;
        }
        const Parameter* known = nullptr;
        for (const Parameter& p : PARAMETERS)
            if (name == p.name) known = &p;
        if (!known) {
            problem = "'" + name + "' is not a parameter of this page; it takes " + known_names();
            return std::nullopt;
        }
        if (!known->take(value, options, problem)) return std::nullopt;
    }
    return options;
}

} // namespace web
