// Output paths at the edges of what the file system allows, for each of the
// four output options: refused before the dialogue (exit 2) when the file
// could not be written, written whole when it can.
#include "e2e/process_fixture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const char* const OPTIONS[] = {"--dump-vram", "--dump-state", "--screenshot", "--record"};
const std::string ANSWERS = e2e::defaults_with_mode("1");

std::string name_of_length(std::size_t length) {
    return std::string(length - 4, 'n') + ".out";
}

TEST(OutputPaths, TargetsThatCannotBeWrittenAreRefusedBeforeTheDialogue) {
    test::TempDir dir;
    fs::create_symlink(dir.file("missing/out"), dir.file("dangling"));
    // Nothing can be made in /proc, not even by the superuser.
    fs::create_symlink("/proc/vgapan-out", dir.file("into-proc"));
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
    struct Case {
        const char* what;
        std::string path;
        const char* reason;
    };
    const Case cases[] = {
        {"a link into a missing directory", dir.file("dangling"), "does not exist"},
        {"a link into a directory that takes no file", dir.file("into-proc"), "not writable"},
        {"a pipe nobody reads", dir.file("fifo"), "no process is reading it"},
        {"a name longer than the file system takes", dir.file(name_of_length(256)),
         "File name too long"},
    };
    for (const char* option : OPTIONS) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(option) + " at " + c.what);
            const auto run = e2e::run_vgapan({"--display=none", std::string(option) + "=" + c.path},
                                             ANSWERS, 20s);
            ASSERT_FALSE(run.timed_out);
            EXPECT_EQ(run.exit_code, 2);
            EXPECT_EQ(run.out, "") << "the dialogue must not have started";
            EXPECT_NE(
                run.err.find(std::string("vgapan: ") + option + ": cannot write '" + c.path + "'"),
                std::string::npos)
                << run.err;
            EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
        }
    }
    // The links are still links, and nothing was made beside them.
    EXPECT_TRUE(fs::is_symlink(dir.file("dangling")));
    EXPECT_TRUE(fs::is_symlink(dir.file("into-proc")));
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"dangling", "fifo", "into-proc"}));
}

TEST(OutputPaths, TheLongestNamesAndPipesWithAReaderAreWritten) {
    for (const char* option : OPTIONS) {
        SCOPED_TRACE(option);
        test::TempDir dir;
        // The temporary beside a name of 250 or 255 bytes must fit as well.
        for (const std::size_t length : {250, 255}) {
            const std::string path = dir.file(name_of_length(length));
            const auto run = e2e::run_vgapan(
                {"--display=none", "--seed=3", "--frames=10", std::string(option) + "=" + path},
                ANSWERS);
            EXPECT_EQ(run.exit_code, 0) << run.err;
            EXPECT_GT(fs::file_size(path), 0u);
            fs::remove(path);
        }
        EXPECT_TRUE(dir.entries().empty()) << "no temporary is left";

        // A reader that is there at the start gets the whole file.
        const std::string fifo = dir.file("fifo");
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(reader, 0);
        e2e::Child child({VGAPAN_BINARY, "--display=none", "--seed=3", "--frames=10",
                          std::string(option) + "=" + fifo});
        // Once the dialogue starts, the pipe has its writer: reads wait for
        // the data rather than finding no writer (end of file).
        ASSERT_TRUE(child.wait_for_output("Enter step rate", 20s));
        child.write_input(ANSWERS);
        child.close_input();
        ::fcntl(reader, F_SETFL, 0);
        std::string bytes;
        char buffer[65536];
        for (ssize_t n; (n = ::read(reader, buffer, sizeof buffer)) > 0;)
            bytes.append(buffer, static_cast<std::size_t>(n));
        ::close(reader);
        const auto done = child.finish(30s);
        EXPECT_EQ(done.exit_code, 0) << done.err;
        EXPECT_GT(bytes.size(), 100u);
    }
}

TEST(OutputPaths, ACaptureDirectoryIsCheckedAtStartUp) {
    test::TempDir dir;
    std::ofstream(dir.file("plain")) << "x";
    const std::pair<std::string, const char*> refused[] = {
        {dir.file("missing"), "does not exist"},
        {dir.file("plain"), "is not a directory"},
        {"/proc", "is not writable"},
    };
    for (const auto& [path, reason] : refused) {
        SCOPED_TRACE(path);
        const auto run = e2e::run_vgapan({"--display=none", "--capture-dir=" + path}, ANSWERS);
        EXPECT_EQ(run.exit_code, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.rfind("vgapan: --capture-dir: ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(reason), std::string::npos) << run.err;
    }
    const auto run = e2e::run_vgapan(
        {"--display=none", "--frames=5", "--capture-dir=" + dir.path().string()}, ANSWERS);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"plain"}) << "the check leaves nothing";
}

} // namespace
