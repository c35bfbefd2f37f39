// The host keys' captures, driven through the handler the key readers are
// given: numbered PNGs of the frames shown, a recording started and stopped,
// messages that name each file, and a demo that goes on whatever fails.
#include "host/files/capture.h"
#include "host/files/png_writer.h"
#include "host/files/test_frames.h"
#include "support/gif_reader.h"
#include "support/png_reader.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <thread>

namespace {

using host::HostKey;
using test_frames::CountingDisplay;
using test_frames::FIRST_TICKS;
using test_frames::FRAME_TICKS;
using test_frames::mode_0d;
using test_frames::picture;

// What the capture reported, line by line, from whichever thread.
class Messages {
public:
    host::CaptureReport sink() {
        return [this](const std::string& line) {
            const std::lock_guard lock(mutex_);
            text_ += line;
        };
    }
    std::string text() const {
        const std::lock_guard lock(mutex_);
        return text_;
    }

private:
    mutable std::mutex mutex_;
    std::string text_;
};

struct Rig {
    explicit Rig(const std::string& directory, std::optional<std::string> record = {})
        : requests(std::make_shared<host::CaptureRequests>(messages.sink())),
          keys(host::capture_key_handler(requests)),
          capture({directory, std::move(record), 1, true}, requests, shown) {}

    // Frame `id`, as the machine presents it.
    void show(int id) {
        static const pc::VideoMemory memory{};
        capture.present(pc::ReadyFrame(
            picture(id, FIRST_TICKS + static_cast<std::uint64_t>(count) * FRAME_TICKS), memory));
        ++count;
    }

    Messages messages;
    CountingDisplay shown;
    std::shared_ptr<host::CaptureRequests> requests;
    host::HostKeyHandler keys;
    host::Capture capture;
    int count = 0;
};

std::vector<unsigned char> png_of(int id) {
    std::string error;
    return *host::encode_png(picture(id, 0), error);
}

TEST(Capture, EachCtrlF5SavesTheNextFrameShownAsTheNextFreeNumber) {
    test::TempDir dir;
    // Numbers go on after the highest one there; other files do not count.
    std::ofstream(dir.file("vgapan-0007.png")) << "older";
    std::ofstream(dir.file("vgapan-12.txt")) << "";
    Rig rig(dir.path().string());
    rig.capture.mode_changed(mode_0d());
    rig.show(1);
    rig.keys(HostKey::SaveScreenshot);
    rig.show(2);
    rig.show(3);
    rig.keys(HostKey::SaveScreenshot);
    rig.show(4);
    rig.capture.finish();

    EXPECT_EQ(rig.shown.frames, 4) << "every frame reaches the back-end";
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"vgapan-0007.png", "vgapan-0008.png",
                                                       "vgapan-0009.png", "vgapan-12.txt"}));
    EXPECT_EQ(test::file_contents(dir.file("vgapan-0007.png")), "older");
    const auto bytes = [&](const std::string& name) {
        const std::string s = test::file_contents(dir.file(name));
        return std::vector<unsigned char>(s.begin(), s.end());
    };
    // The same image --screenshot writes of the frame shown after the key.
    EXPECT_EQ(bytes("vgapan-0008.png"), png_of(2));
    EXPECT_EQ(bytes("vgapan-0009.png"), png_of(4));
    const std::string text = rig.messages.text();
    EXPECT_NE(text.find("vgapan: screenshot saved as '" + dir.file("vgapan-0008.png") + "'\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("'" + dir.file("vgapan-0009.png") + "'"), std::string::npos) << text;
}

TEST(Capture, CtrlAltF5TwiceGivesACompleteGifOfTheFramesBetween) {
    test::TempDir dir;
    Rig rig(dir.path().string());
    rig.capture.mode_changed(mode_0d());
    rig.show(50);
    rig.keys(HostKey::ToggleRecording);
    for (int id = 1; id <= 20; ++id) rig.show(id);
    rig.keys(HostKey::ToggleRecording);
    rig.show(99); // after the stop: not recorded
    EXPECT_FALSE(rig.capture.recording_by_keys());
    rig.capture.finish();

    ASSERT_EQ(dir.entries(), std::vector<std::string>{"vgapan-0001.gif"});
    const auto gif = test_gif::read_file(dir.file("vgapan-0001.gif"));
    ASSERT_TRUE(gif);
    EXPECT_EQ(gif->width, 320);
    ASSERT_GE(gif->pictures.size(), 2u);
    // From the first frame after the key to the last one before the second.
    EXPECT_TRUE(gif->pictures.front().pixels == picture(1, 0).pixels);
    EXPECT_TRUE(gif->pictures.back().pixels == picture(20, 0).pixels);
    int total_cs = 0;
    for (const auto& p : gif->pictures) total_cs += p.delay_cs;
    EXPECT_NEAR(total_cs, 20 * FRAME_TICKS * 100.0 / pc::TICKS_PER_SECOND, 2.0);
    const std::string text = rig.messages.text();
    EXPECT_NE(text.find("vgapan: recording into '" + dir.file("vgapan-0001.gif") + "'"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("vgapan: recording saved as '" + dir.file("vgapan-0001.gif") + "'\n"),
              std::string::npos)
        << text;
}

TEST(Capture, ARecordingUnderWayIsCompletedWhenTheModeEndsOrAtTheEnd) {
    test::TempDir dir;
    Rig rig(dir.path().string());
    rig.capture.mode_changed(mode_0d());
    rig.keys(HostKey::ToggleRecording);
    for (int id = 1; id <= 5; ++id) rig.show(id);
    rig.capture.mode_changed(pc::ModeInfo{}); // back to text: the recording ends
    EXPECT_FALSE(rig.capture.recording_by_keys());
    rig.capture.mode_changed(mode_0d());
    rig.keys(HostKey::ToggleRecording);
    for (int id = 6; id <= 9; ++id) rig.show(id);
    // Numbers follow the order recordings start in, whichever is complete first.
    rig.capture.finish(); // still running at the end
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"vgapan-0001.gif", "vgapan-0002.gif"}));
    for (const char* name : {"vgapan-0001.gif", "vgapan-0002.gif"}) {
        const auto gif = test_gif::read_file(dir.file(name));
        ASSERT_TRUE(gif) << name;
        EXPECT_FALSE(gif->pictures.empty());
    }
    EXPECT_TRUE(test_gif::read_file(dir.file("vgapan-0002.gif"))->pictures.back().pixels ==
                picture(9, 0).pixels);
}

TEST(Capture, WithoutAPictureOrAPlaceToWriteItSaysSoAndTheDemoGoesOn) {
    test::TempDir dir;
    std::filesystem::create_directory(dir.file("gone"));
    Rig rig(dir.file("gone"));
    // Text mode (the dialogue): answered at once, nothing waits for a frame.
    rig.keys(HostKey::SaveScreenshot);
    rig.keys(HostKey::ToggleRecording);
    EXPECT_NE(rig.messages.text().find("vgapan: Ctrl+F5: no picture is shown"), std::string::npos)
        << rig.messages.text();
    EXPECT_NE(rig.messages.text().find("vgapan: no picture is shown (text mode); nothing recorded"),
              std::string::npos)
        << rig.messages.text();

    // The directory goes away during the run.
    std::filesystem::remove(dir.file("gone"));
    rig.capture.mode_changed(mode_0d());
    rig.keys(HostKey::SaveScreenshot);
    rig.keys(HostKey::ToggleRecording);
    for (int id = 1; id <= 6; ++id) rig.show(id);
    rig.keys(HostKey::ToggleRecording);
    rig.show(7);
    rig.capture.finish();
    EXPECT_EQ(rig.shown.frames, 7);
    const std::string text = rig.messages.text();
    EXPECT_NE(
        text.find("vgapan: Ctrl+F5: cannot save a screenshot in '" + dir.file("gone") + "': "),
        std::string::npos)
        << text;
    EXPECT_NE(text.find("vgapan: cannot save a recording in '" + dir.file("gone") + "': "),
              std::string::npos)
        << text;
    EXPECT_TRUE(dir.entries().empty());
}

TEST(Capture, WithNoNumberAboveTheHighestNothingIsSavedAndTheMessageSaysWhy) {
    test::TempDir dir;
    for (const char* name : {"vgapan-18446744073709551615.png", "vgapan-18446744073709551615.gif"})
        std::ofstream(dir.file(name)) << "";
    Rig rig(dir.path().string());
    rig.capture.mode_changed(mode_0d());
    for (int id = 1; id <= 2; ++id) {
        rig.keys(HostKey::SaveScreenshot);
        rig.show(id);
    }
    rig.keys(HostKey::ToggleRecording);
    rig.show(3);
    rig.capture.finish();
    EXPECT_EQ(rig.shown.frames, 3);
    const std::string text = rig.messages.text();
    const std::string where = "in '" + dir.path().string() + "': '";
    std::size_t screenshots = 0;
    for (std::size_t at = 0;
         (at = text.find("vgapan: Ctrl+F5: cannot save a screenshot " + where +
                             "vgapan-18446744073709551615.png' is there and no number is above it",
                         at)) != std::string::npos;
         ++at)
        ++screenshots;
    EXPECT_EQ(screenshots, 2u) << text;
    EXPECT_NE(text.find("vgapan: cannot save a recording " + where +
                        "vgapan-18446744073709551615.gif' is there and no number is above it"),
              std::string::npos)
        << text;
    EXPECT_EQ(dir.entries().size(), 2u) << "no vgapan-0000 and no temporary";
}

TEST(Capture, KeysFromOtherThreadsWhileFramesComeAreAllServed) {
    test::TempDir dir;
    Rig rig(dir.path().string());
    rig.capture.mode_changed(mode_0d());
    rig.show(0);
    std::thread presser([&] {
        for (int i = 0; i < 10; ++i) rig.keys(HostKey::SaveScreenshot);
    });
    for (int id = 1; id <= 300; ++id) rig.show(id);
    presser.join();
    rig.show(301); // serves what came after the last frame
    rig.capture.finish();
    EXPECT_EQ(dir.entries().size(), 10u);
    EXPECT_EQ(dir.entries().back(), "vgapan-0010.png");
}

TEST(Capture, RecordAndTheKeysCapturesGoThroughOneDecoratorAndOneWorker) {
    test::TempDir dir;
    Rig rig(dir.path().string(), dir.file("record.gif"));
    rig.capture.mode_changed(mode_0d());
    for (int id = 1; id <= 30; ++id) {
        if (id == 5 || id == 20) rig.keys(HostKey::ToggleRecording);
        if (id == 10) rig.keys(HostKey::SaveScreenshot);
        rig.show(id);
    }
    rig.capture.finish();
    std::string error;
    EXPECT_EQ(rig.capture.record_outcome(error), host::Capture::RecordOutcome::Written) << error;

    EXPECT_EQ(rig.shown.frames, 30) << "each frame reaches the back-end once";
    EXPECT_EQ(rig.shown.mode_changes, 1);
    EXPECT_EQ(dir.entries(),
              (std::vector<std::string>{"record.gif", "vgapan-0001.gif", "vgapan-0001.png"}));
    const auto record = test_gif::read_file(dir.file("record.gif"));
    const auto keyed = test_gif::read_file(dir.file("vgapan-0001.gif"));
    ASSERT_TRUE(record && keyed);
    EXPECT_TRUE(record->pictures.front().pixels == picture(1, 0).pixels);
    EXPECT_TRUE(record->pictures.back().pixels == picture(30, 0).pixels);
    EXPECT_TRUE(keyed->pictures.front().pixels == picture(5, 0).pixels);
    EXPECT_TRUE(keyed->pictures.back().pixels == picture(19, 0).pixels);
    const std::string png = test::file_contents(dir.file("vgapan-0001.png"));
    EXPECT_EQ(std::vector<unsigned char>(png.begin(), png.end()), png_of(10));
}

} // namespace
