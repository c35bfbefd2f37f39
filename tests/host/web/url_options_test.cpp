#include "host/web/url_options.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace std::string_literals;

namespace {

using Parameters = std::vector<std::pair<std::string, std::string>>;

struct Refused {
    const char* what;
    Parameters parameters; // as the page decodes them from the address
    std::string problem;
};

TEST(UrlOptions, EachBadParameterIsRefusedWithItsNameAndWhatIsWrong) {
    const Refused cases[] = {
        {"a sign",
         {{"seed", "-1"}},
         "seed: '-1' is not a whole number from 0 to 18446744073709551615"},
        {"past 2^64 - 1",
         {{"frames", "18446744073709551616"}},
         "frames: '18446744073709551616' is not a whole number from 0 to 18446744073709551615"},
        {"no digits",
         {{"frames", ""}},
         "frames: '' is not a whole number from 0 to 18446744073709551615"},
        {"a blank before",
         {{"seed", " 1"}},
         "seed: ' 1' is not a whole number from 0 to 18446744073709551615"},
        {"hex",
         {{"seed", "0x10"}},
         "seed: '0x10' is not a whole number from 0 to 18446744073709551615"},
        {"a value not named",
         {{"panning", "sideways"}},
         "panning: 'sideways' is not one of frame, line"},
        {"a value for a flag", {{"map", "yes"}}, "map: takes no value"},
        {"twice", {{"seed", "1"}, {"seed", "2"}}, "seed: given more than once"},
        {"unknown",
         {{"colour", "red"}},
         "'colour' is not a parameter of this page; it takes seed, frames, panning, map, answers"},
        {"eight answers",
         {{"answers", "1,2,3,4,5,6,7,8"}},
         "answers: 8 answers given; the dialogue asks 7 questions"},
        {"a lone backslash",
         {{"answers", "a\\b"}},
         "answers: a backslash is written \\\\ and a comma within an answer \\,"},
        // A NUL would cut the text short where the program reads it as a C
        // string: refused, and shown as the address writes it.
        {"?seed=1%00abc",
         {{"seed", "1\0abc"s}},
         "seed: '1%00abc' holds a NUL (%00), which no value may"},
        {"?seed%00junk=5",
         {{"seed\0junk"s, "5"}},
         "'seed%00junk': a parameter's name cannot hold a NUL (%00)"},
        {"?answers=5%00xyz,,,,,,",
         {{"answers", "5\0xyz,,,,,,"s}},
         "answers: '5%00xyz,,,,,,' holds a NUL (%00), which no value may"},
        // The first bad one is named, even after good ones.
        {"after a good one",
         {{"frames", "5"}, {"panning", "x"}},
         "panning: 'x' is not one of frame, line"},
    };
    for (const Refused& c : cases) {
        SCOPED_TRACE(c.what);
        std::string problem;
        EXPECT_FALSE(web::parse_page_options(c.parameters, problem).has_value());
        EXPECT_EQ(problem, c.problem);
    }
}

TEST(UrlOptions, GoodParametersSetTheirOptions) {
    std::string problem;
    const auto options = web::parse_page_options({{"seed", "18446744073709551615"},
                                                  {"frames", "0"},
                                                  {"panning", "line"},
                                                  {"map", ""},
                                                  {"answers", "3,\\,x\\\\,,y"}},
                                                 problem);
    ASSERT_TRUE(options.has_value()) << problem;
    EXPECT_EQ(options->seed, 18446744073709551615u);
    EXPECT_EQ(options->frames, 0u);
    EXPECT_TRUE(options->panning_per_line);
    EXPECT_TRUE(options->map);
    EXPECT_EQ(options->answers, (std::vector<std::string>{"3", ",x\\", "", "y"}));

    const auto none = web::parse_page_options({}, problem);
    ASSERT_TRUE(none.has_value());
    EXPECT_FALSE(none->seed || none->frames || none->answers);
    EXPECT_FALSE(none->panning_per_line || none->map);

    const auto frame = web::parse_page_options({{"panning", "frame"}}, problem);
    ASSERT_TRUE(frame.has_value());
    EXPECT_FALSE(frame->panning_per_line);
}

TEST(UrlOptions, JoinedAnswersSplitBackToThemselves) {
    const std::vector<std::vector<std::string>> lists = {
        {""}, {"1", "2", "3", "4", "5", "y", "1"}, {"a,b", "\\", "", "\\,"}, {",", ",,"}};
    for (const auto& answers : lists) {
        std::string problem;
        const std::string text = web::join_answers(answers);
        SCOPED_TRACE(text);
        EXPECT_EQ(web::split_answers(text, problem), answers);
        EXPECT_EQ(problem, "");
    }
}

} // namespace
