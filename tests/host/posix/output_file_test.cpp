/*
 * Checks that writing an output file either succeeds completely or leaves the directory as it was.
 * Regular files are tested in a fresh temporary directory, whose listing shows whether a temporary
 * file was left behind; devices and pipes, which cannot be replaced by a new file, must be written
 * in place. The path helpers are tested for finding problems without creating anything. The test
 * of failed writes changes a limit and a signal handler of the whole process, so it has to put
 * both back before other code writes files.
 */
#include "host/posix/output_file.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A view, not a copy: a temporary string passed here lives until the end of the full expression,
// long enough for the call it is used in.
std::span<const unsigned char> bytes(const std::string& s) {
    return {reinterpret_cast<const unsigned char*>(s.data()), s.size()};
}

TEST(OutputFile, WritesANewFileWithOrdinaryPermissions) {
    test::TempDir dir;
    std::string error;
    ASSERT_TRUE(host::write_file_atomically(dir.file("s.json"), bytes("{}\n"), error)) << error;
    EXPECT_EQ(test::file_contents(dir.file("s.json")), "{}\n");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"s.json"}); // no temporary left
    // umask can only be read by setting it, so it is set to 0 and put back at once. With a mask of
    // 022 the file must have mode 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    struct stat st {};
    ASSERT_EQ(::stat(dir.file("s.json").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
}

TEST(OutputFile, ReplacesAFileKeepingItsPermissionsAndFollowsALink) {
    test::TempDir dir;
    std::ofstream(dir.file("old")) << "a much longer previous content";
    ::chmod(dir.file("old").c_str(), 0640);
    std::string error;
    ASSERT_TRUE(host::write_file_atomically(dir.file("old"), bytes("new"), error)) << error;
    // The new text is shorter than the old one, so writing over it without truncating would leave
    // a tail.
    EXPECT_EQ(test::file_contents(dir.file("old")), "new");
    struct stat st {};
    ASSERT_EQ(::stat(dir.file("old").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640U);

    fs::create_symlink(dir.file("old"), dir.file("link"));
    ASSERT_TRUE(host::write_file_atomically(dir.file("link"), bytes("via link"), error)) << error;
    // Renaming a new file onto the link's own name would have replaced the link; the target has to
    // be the file that changes.
    EXPECT_TRUE(fs::is_symlink(dir.file("link")));
    EXPECT_EQ(test::file_contents(dir.file("old")), "via link");
}

TEST(OutputFile, AFailedWriteLeavesNoFileBehind) {
    test::TempDir dir;
    // A file size limit makes the write fail part of the way through (EFBIG).
    struct sigaction ignore {
    }, previous{};
    // By default SIGXFSZ ends the process. Ignored, it lets the write return an error that can be
    // reported.
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, &previous);
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    // Only the soft limit is lowered, because an unprivileged process could not raise the hard one
    // again.
    small.rlim_cur = 1000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::string big(5000, 'x');
    std::string error;
    // The result is kept and checked after the limit is lifted, so that nothing the test framework
    // writes is cut off as well.
    const bool ok = host::write_file_atomically(dir.file("vram.bin"), bytes(big), error);
    ::setrlimit(RLIMIT_FSIZE, &old);
    ::sigaction(SIGXFSZ, &previous, nullptr);

    EXPECT_FALSE(ok);
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(dir.entries().empty());

    // The same when a previous file is there: it stays as it was.
    std::ofstream(dir.file("vram.bin")) << "previous";
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    ::sigaction(SIGXFSZ, &ignore, &previous);
    EXPECT_FALSE(host::write_file_atomically(dir.file("vram.bin"), bytes(big), error));
    ::setrlimit(RLIMIT_FSIZE, &old);
    ::sigaction(SIGXFSZ, &previous, nullptr);
    EXPECT_EQ(test::file_contents(dir.file("vram.bin")), "previous");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"vram.bin"});
}

TEST(OutputFile, DevicesAreWrittenInPlaceAndTheirErrorsReported) {
    std::string error;
    EXPECT_TRUE(host::write_file_atomically("/dev/null", bytes("x"), error)) << error;
    EXPECT_FALSE(host::output_path_problem("/dev/null"));
    // Every write to /dev/full fails with ENOSPC, so this checks that the error is noticed and
    // that its text reaches the caller.
    EXPECT_FALSE(host::write_file_atomically("/dev/full", bytes("x"), error));
    EXPECT_NE(error.find("space"), std::string::npos) << error;
}

TEST(OutputFile, APipeNamedThroughProcIsWrittenInPlace) {
    // /dev/stdout on a pipe is such a name: its link leads to "pipe:[n]".
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const std::string name = "/proc/self/fd/" + std::to_string(fds[1]);
    EXPECT_FALSE(host::output_path_problem(name));
    std::string error;
    EXPECT_TRUE(host::write_file_atomically(name, bytes("through"), error)) << error;
    ::close(fds[1]);
    // Zeroed and larger than the 7 bytes expected, so the text is terminated for the string
    // comparison.
    char got[16] = {};
    EXPECT_EQ(::read(fds[0], got, sizeof got), 7);
    EXPECT_STREQ(got, "through");
    ::close(fds[0]);
}

TEST(OutputFile, PathProblemsAndSameFiles) {
    test::TempDir dir;
    EXPECT_FALSE(host::output_path_problem(dir.file("new.png")));
    EXPECT_TRUE(host::output_path_problem(dir.file("no/such/dir.png")));
    EXPECT_TRUE(host::output_path_problem(dir.file("")));
    // Trying the directory leaves nothing in it.
    EXPECT_TRUE(dir.entries().empty());
    fs::create_directory(dir.file("sub"));
    // Neither name exists as a file yet, so the answer has to come from the directories they lead
    // to. That is why sub is created first.
    EXPECT_TRUE(host::same_output_file(dir.file("a"), dir.file("sub/../a")));
    // As the kernel has it: ".." after a directory that is not there leads nowhere.
    EXPECT_FALSE(host::same_output_file(dir.file("a"), dir.file("none/../a")));
    EXPECT_FALSE(host::same_output_file(dir.file("a"), dir.file("b")));
    std::ofstream(dir.file("a")) << "";
    fs::create_symlink(dir.file("a"), dir.file("alias"));
    EXPECT_TRUE(host::same_output_file(dir.file("alias"), dir.file("a")));
    EXPECT_TRUE(dir.entries() == (std::vector<std::string>{"a", "alias", "sub"}));
}

} // namespace
