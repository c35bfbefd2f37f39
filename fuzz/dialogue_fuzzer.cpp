// The whole main sequence fed arbitrary key input: banner, dialogue, the demo
// in the chosen mode for a few frames, text mode again.
//
// Input: a flags byte, a seed byte, then the bytes typed.
//   flags bit 0: the bytes come from a terminal (escape sequences decoded,
//                typed characters echoed), else from a pipe;
//   flags bit 1: the end of input is the key that ends the demo (no frame
//                limit), else the demo stops after (flags >> 2) & 3 frames.
//
// For a pipe, the run is compared with what the dialogue rules make of the
// same bytes (fuzz/dialogue_model.h): exit code, console text, the raw
// answers, every setting and how the demo ended. For a terminal, split into
// reads at points and pauses the seed chooses, the settings must still be
// the conversions of the answers the program took.
//
// Bounds checked on every run: the demo runs no more frames than its limit
// (or than there were reads of input), the display scans out at most one
// more frame than the demo ran plus the first view's wait, and the keyboard
// asks its source at most 8 times per input byte plus a constant.
#include "PROGRAMS/demo.h"
#include "fuzz/dialogue_model.h"
#include "fuzz/fuzz_machine.h"
#include "fuzz/reference_conversion.h"
#include "host/keys/frame_limit.h"
#include "host/keys/key_decoder.h"
#include "host/keys/stdin_keys.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using fuzz::check;

constexpr std::size_t MAX_INPUT = 60000; // stays below a pipe's capacity

// A small generator for the split points, from the seed byte.
struct SplitMix {
    std::uint64_t state;
    std::uint64_t next() {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
};

struct Chunk {
    std::string bytes;
    int pause_ms; // before these bytes arrive
};

std::vector<Chunk> split(std::string_view bytes, std::uint64_t seed) {
    SplitMix mix{seed};
    std::vector<Chunk> chunks;
    while (!bytes.empty()) {
        const std::size_t n = std::min<std::size_t>(bytes.size(), 1 + mix.next() % 8);
        chunks.push_back({std::string(bytes.substr(0, n)), mix.next() % 4 == 0 ? 40 : 0});
        bytes.remove_prefix(n);
    }
    return chunks;
}

// A terminal's keys arriving in reads, with time that passes only when the
// keyboard waits or a read comes after a pause.
class TerminalReads final : public pc::KeySource {
public:
    explicit TerminalReads(std::vector<Chunk> chunks) : chunks_(std::move(chunks)) {}

    void poll(std::deque<pc::Keystroke>& into, std::size_t room) override {
        // A read only once the keys of the last one are taken, as the host's.
        if (decoded_.empty() && !ended_) read_chunk();
        pc::hand_over(decoded_, into, room);
    }
    void wait(int timeout_ms) override { now_ += std::chrono::milliseconds(timeout_ms); }
    bool ended() const override { return ended_ && decoded_.empty(); }
    std::size_t reads() const { return chunks_.size(); }

private:
    void read_chunk() {
        if (next_ == chunks_.size()) {
            decoder_.flush(decoded_);
            ended_ = true;
            return;
        }
        const Chunk& c = chunks_[next_++];
        now_ += std::chrono::milliseconds(c.pause_ms);
        decoder_.feed(c.bytes, now_, decoded_);
        decoder_.flush_if_paused(now_, decoded_);
    }

    std::vector<Chunk> chunks_;
    std::size_t next_ = 0;
    host::KeyClock::time_point now_{};
    host::TerminalKeyDecoder decoder_;
    std::deque<pc::Keystroke> decoded_;
    bool ended_ = false;
};

// Bytes in a pipe that is closed behind them, read as the host reads stdin.
class Pipe {
public:
    explicit Pipe(std::string_view bytes) {
        check(::pipe(fds_) == 0, "pipe");
        check(::write(fds_[1], bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()),
              "pipe write");
        ::close(fds_[1]);
    }
    ~Pipe() { ::close(fds_[0]); }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
    int fd() const { return fds_[0]; }

private:
    int fds_[2] = {-1, -1};
};

// The bytes a key read delivers, from the keystrokes of a decoder.
std::vector<fuzz::KeyByte> key_bytes(const std::deque<pc::Keystroke>& keys) {
    std::vector<fuzz::KeyByte> bytes;
    for (const pc::Keystroke& k : keys) {
        if (k.ascii != 0) {
            bytes.push_back({k.ascii, false});
        } else {
            bytes.push_back({0, false});
            bytes.push_back({k.scan, true});
        }
    }
    return bytes;
}

bool same(const std::vector<fuzz::KeyByte>& a, const std::vector<fuzz::KeyByte>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].byte != b[i].byte || a[i].scan != b[i].scan) return false;
    return true;
}

// The pipe decoder gives the same keys however the bytes are split into
// reads, and the keys the dialogue rules expect.
void check_pipe_decoding(std::string_view bytes, std::uint64_t seed,
                         const std::vector<fuzz::KeyByte>& expected) {
    std::deque<pc::Keystroke> whole;
    host::StreamKeyDecoder one;
    one.feed(bytes, whole);
    one.flush(whole);
    std::deque<pc::Keystroke> pieces;
    host::StreamKeyDecoder many;
    for (const Chunk& c : split(bytes, seed)) many.feed(c.bytes, pieces);
    many.flush(pieces);
    check(same(key_bytes(whole), expected), "pipe keys differ from the dialogue's reading");
    check(same(key_bytes(pieces), expected), "pipe keys depend on how reads split the bytes");
}

std::int16_t setting(const std::string& answer, std::int16_t default_value) {
    if (answer.empty()) return default_value;
    return WRAP16(fuzz::reference_convert(answer).value);
}

// The settings and geometry are those the dialogue rules make of the answers
// the program took.
void check_settings() {
    const std::string answers[] = {STEPS, SIZEXS, SIZEYS, SECTIONS, SLUGS, MODES};
    for (const std::string& a : answers) {
        check(a.size() <= 126, "an answer is longer than a line", a);
        for (const char c : a)
            check(static_cast<unsigned char>(c) >= 32 && c != 127, "control key in an answer", a);
    }
    check(STEP == setting(STEPS, 3), "STEP", STEPS);
    check(SIZEX == setting(SIZEXS, 7), "SIZEX", SIZEXS);
    check(SIZEY == setting(SIZEYS, 6), "SIZEY", SIZEYS);
    std::int16_t sections = setting(SECTIONS, 10);
    if (sections < 0 || sections > 40) sections = 10;
    check(QUEUELENGTH == sections, "QUEUELENGTH", SECTIONS);
    std::int16_t slugs = setting(SLUGS, 6);
    if (slugs < 0 || slugs > 20) slugs = 6;
    check(BALLPTR == slugs, "BALLPTR", SLUGS);

    check(MODES == "1" || MODES == "2" || MODES == "3", "MODES", MODES);
    const int mode = MODES == "2" ? 0x10 : MODES == "3" ? 0x12 : 0x0D;
    check(SCREENMODE == mode, "SCREENMODE", MODES);
    check(BYTESPERLINE == (mode == 0x0D ? 80 : 120), "BYTESPERLINE");
    check(XSIZE == (mode == 0x0D ? 640 : 960) && YSIZE == (mode == 0x0D ? 800 : 540),
          "virtual screen");
    check(SCRNX == (mode == 0x0D ? 320 : 640) && SCRNY == (mode == 0x0D   ? 200
                                                           : mode == 0x10 ? 350
                                                                          : 480),
          "visible window");
}

void check_against_model(const fuzz::DialogueExpectation& e, const fuzz::FuzzMachine& m, int code,
                         bool frame_limit, std::uint64_t limit, std::uint64_t frames) {
    check(code == e.exit_code, "exit code");
    const std::string& out = m.output.text;
    const std::size_t first_prompt = out.find("Enter step rate");
    check(first_prompt != std::string::npos, "no first prompt");
    const std::string banner = out.substr(0, first_prompt);
    check(std::count(banner.begin(), banner.end(), '\n') == 8, "the banner is not eight lines");
    check(out.substr(first_prompt) == e.transcript, "console text", out.substr(first_prompt));
    check(m.output.clears == (code == 0 ? 2 : 1), "text mode sets");
    if (!e.demo_reached) return;

    const std::string* answers[] = {&STEPS, &SIZEXS, &SIZEYS, &SECTIONS, &SLUGS};
    for (std::size_t i = 0; i < 5; ++i) check(*answers[i] == e.answers[i], "answer", *answers[i]);
    check(MODES == e.mode_answer, "mode answer", MODES);
    check(TRACE == (e.traces_key == 'Y'), "TRACE");
    if (code != 0) return;
    check(CH == e.demo_key, "the key that ended the demo");
    const std::uint64_t expected_frames = (frame_limit && !e.keys_left) ? limit : 0;
    check(frames == expected_frames, "frames run");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2 || size > MAX_INPUT) return 0;
    const std::uint8_t flags = data[0];
    const std::uint8_t seed = data[1];
    const std::string_view typed(reinterpret_cast<const char*>(data + 2), size - 2);
    const bool terminal = (flags & 1) != 0;
    const bool frame_limit = (flags & 2) == 0;
    const std::uint64_t limit = (flags >> 2) & 3;

    fuzz::FuzzMachine m(seed);
    std::uint64_t scanned_in_graphics = 0;
    bool left_graphics = false;
    m.machine.set_leaving_graphics_hook([&] {
        scanned_in_graphics = m.machine.vga().frames_scanned();
        left_graphics = true;
    });

    Pipe pipe(terminal ? std::string_view{} : typed);
    host::StdinKeys pipe_keys(pipe.fd(), false);
    TerminalReads terminal_keys(split(typed, seed));
    pc::KeySource& source = terminal ? static_cast<pc::KeySource&>(terminal_keys) : pipe_keys;
    fuzz::CountingKeys counted(source);
    m.machine.keyboard().add_source(counted);
    host::FrameLimitKeys frame_keys(limit);
    if (frame_limit) m.machine.keyboard().add_source(frame_keys);
    m.machine.console().set_echo(terminal);

    const int code = m.run_program();
    const std::uint64_t frames = m.machine.keyboard().negative_key_tests();

    check(code == 0 || code == 255, "exit code");
    check(code != 255 || typed.find('\x03') != std::string_view::npos, "a break without Ctrl+C");
    check(code != 0 || m.machine.video_mode() == 0x03, "did not return to text mode");
    if (frame_limit) {
        check(frames <= limit, "more frames than the limit");
    } else {
        check(frames <= (terminal ? terminal_keys.reads() + 1 : 0), "frames after the input ended");
    }
    if (left_graphics) check(scanned_in_graphics <= frames + 2, "refreshes per frame");
    check(counted.calls <= 8 * (size + 8) + limit, "the keyboard waited without end");

    const bool dialogue_done = !MODES.empty();
    if (dialogue_done) check_settings();
    if (!terminal) {
        const std::vector<fuzz::KeyByte> keys = fuzz::pipe_key_bytes(typed);
        check_pipe_decoding(typed, seed, keys);
        check_against_model(fuzz::expect_dialogue(keys), m, code, frame_limit, limit, frames);
    }
    return 0;
}
