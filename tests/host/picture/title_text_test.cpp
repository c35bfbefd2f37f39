#include "host/picture/title_text.h"

#include <gtest/gtest.h>

namespace {

TEST(WindowTitle, Latin1KeepsWhatItHasAndStandsInForTheRest) {
    const struct {
        const char* utf8;
        const char* latin1;
        const char* what;
    } table[] = {
        {"vgapan \xE2\x80\x94 mode 0Dh, 320\xC3\x97"
         "200",
         "vgapan - mode 0Dh, 320\xD7"
         "200",
         "the title: the em dash a hyphen, the multiplication sign its own byte"},
        {"a \xE2\x80\x93 b", "a - b", "an en dash"},
        {"\xC2\xA0\xC3\xBF", "\xA0\xFF", "the ends of Latin-1"},
        {"\xC2\x85", "?", "a C1 control is no character of STRING"},
        {"\xE2\x82\xAC 5", "? 5", "the euro sign is not Latin-1"},
        {"\xF0\x9F\x98\x80!", "?!", "four bytes, one character"},
        {"\xC3", "?", "a sequence cut short"},
        {"\xC3x", "?x", "a lead byte without its continuation"},
        {"\x97x", "?x", "a stray continuation byte"},
        {"\xC0\xAF", "??", "an overlong form is no UTF-8"},
    };
    for (const auto& c : table) EXPECT_EQ(host::latin1_title(c.utf8), c.latin1) << c.what;
}

} // namespace
