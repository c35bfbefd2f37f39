// Commands of the kitty graphics protocol as the display writes them: the
// keys, and a payload zlib-compressed, in base64, in chunks. Every command
// asks the terminal not to answer (q=2): an answer would reach the keyboard,
// where it would end the demo.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct z_stream_s;

namespace host {

// Base64 bytes per chunk, as the protocol allows at most.
inline constexpr std::size_t KITTY_CHUNK = 4096;
// Ends a command (an APC string, which CAN may not end) cut off half way.
inline constexpr std::string_view KITTY_END_STRING = "\x1b\\";

void append_base64(std::string& out, const std::uint8_t* data, std::size_t size);

// Appends a command of `keys` ("a=p,i=1,..."), with no payload.
void append_kitty_command(std::string& out, std::string_view keys);

// How zlib packs a payload: its level and strategy.
struct Compression {
    int level;
    int strategy;
};

// Writes commands with a payload, each compressed as `compression` says;
// keeps zlib's state and its buffers from one to the next.
class KittyPayloadWriter {
public:
    explicit KittyPayloadWriter(const Compression& compression);
    ~KittyPayloadWriter();
    KittyPayloadWriter(const KittyPayloadWriter&) = delete;
    KittyPayloadWriter& operator=(const KittyPayloadWriter&) = delete;

    // Appends a command of `keys` whose payload is `data`, compressed (o=z
    // is the caller's to put in the keys), in as many chunks as it takes.
    void append(std::string& out, std::string_view keys, const std::uint8_t* data,
                std::size_t size);

private:
    std::unique_ptr<z_stream_s> zlib_;
    std::vector<std::uint8_t> compressed_;
    std::string base64_;
};

} // namespace host
