// Reading a window's text properties (its names) as a window manager does,
// for the tests of the window back-end.
#pragma once

#include <optional>
#include <string>

namespace e2e {

struct TextProperty {
    std::string type;  // the type's atom name: "UTF8_STRING", "STRING", ...
    std::string bytes; // as stored
};

// The property `name` of `window` on `display_name`, with 8-bit items;
// nothing when the window has none or it could not be read. libX11 is
// loaded at run time, so the tests need no link to it.
std::optional<TextProperty> read_text_property(const std::string& display_name,
                                               unsigned long window, const std::string& name);

} // namespace e2e
