// The place in the program's source that made a console call: the file and
// the line a run-time error names. It plays the part of std::source_location,
// which the standard library of Clang 14 lacks; the builtins below are
// evaluated at the caller, as a default argument.
#pragma once

#include <cstdint>

namespace pc {

class SourceSite {
public:
    constexpr SourceSite() noexcept = default;
    constexpr SourceSite(const char* file, std::uint_least32_t line) noexcept
        : file_(file), line_(line) {}

    static constexpr SourceSite current(const char* file = __builtin_FILE(),
                                        std::uint_least32_t line = __builtin_LINE()) noexcept {
        return SourceSite{file, line};
    }

    constexpr const char* file_name() const noexcept { return file_; }
    constexpr std::uint_least32_t line() const noexcept { return line_; }

private:
    const char* file_ = "";
    std::uint_least32_t line_ = 0;
};

} // namespace pc
