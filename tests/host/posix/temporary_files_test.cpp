// Temporaries beside their destination: a name that always fits, numbered
// names that are never taken twice, and nothing left behind when the
// directory moves or a signal ends the process.
#include "host/posix/output_file.h"
#include "host/posix/temporary_files.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <thread>

namespace {

namespace fs = std::filesystem;

// The span borrows the string's storage. A temporary argument lives until the end of the full
// expression, which covers the calls made here.
std::span<const unsigned char> bytes(const std::string& s) {
    return {reinterpret_cast<const unsigned char*>(s.data()), s.size()};
}

TEST(TemporaryFiles, TheTemporaryOfTheLongestLegalNameStillFits) {
    test::TempDir dir;
    // A temporary's name adds characters around the destination's, so names close to the limit of
    // 255 fit only if the pattern shortens them.
    for (const std::size_t length : {1, 200, 247, 248, 250, 255}) {
        SCOPED_TRACE(length);
        const std::string name(length, 'x');
        EXPECT_LE(host::temporary_name_pattern(name, 255).size(), 255u);
        EXPECT_FALSE(host::output_path_problem(dir.file(name)));
        std::string error;
        ASSERT_TRUE(host::write_file_atomically(dir.file(name), bytes("data"), error)) << error;
        EXPECT_EQ(test::file_contents(dir.file(name)), "data");
        fs::remove(dir.file(name));
    }
    EXPECT_TRUE(dir.entries().empty());
    // One character over the limit: the problem is reported from the path alone, before any write
    // is tried.
    const auto problem = host::output_path_problem(dir.file(std::string(256, 'x')));
    ASSERT_TRUE(problem);
    EXPECT_NE(problem->find("File name too long"), std::string::npos) << *problem;
}

TEST(TemporaryFiles, NumberedNamesAreNeverTakenTwiceNorOverAnExistingFile) {
    test::TempDir dir;
    // Numbering goes on from the highest number present, so 80 new files take 3 to 82 and number 1
    // stays unused. That gives 81 entries, the last of them 0082.
    std::ofstream(dir.file("vgapan-0002.png")) << "kept";
    // Writers at once, as two vgapan processes saving into one directory.
    std::vector<std::thread> writers;
    // Sized before the threads start, and each thread appends only to its own element, so no lock
    // is needed.
    std::vector<std::vector<std::string>> names(4);
    for (std::size_t w = 0; w < names.size(); ++w)
        writers.emplace_back([&, w] {
            for (int i = 0; i < 20; ++i) {
                std::string error;
                const auto path = host::write_numbered_file(dir.path().string(), "vgapan-", ".png",
                                                            bytes(std::to_string(w)), error);
                // A failed assertion here leaves only this thread's lambda; the count of 80 names
                // below would then fall short too.
                ASSERT_TRUE(path) << error;
                names[w].push_back(*path);
            }
        });
    for (auto& t : writers) t.join();
    std::set<std::string> all;
    for (std::size_t w = 0; w < names.size(); ++w)
        for (const auto& path : names[w]) {
            EXPECT_TRUE(all.insert(path).second) << path << " taken twice";
            // Each file holds its writer's index, so a file overwritten by another writer would
            // show up here.
            EXPECT_EQ(test::file_contents(path), std::to_string(w)) << path;
        }
    EXPECT_EQ(all.size(), 80u);
    EXPECT_EQ(test::file_contents(dir.file("vgapan-0002.png")), "kept");
    EXPECT_EQ(dir.entries().size(), 81u) << "no temporary is left";
    EXPECT_EQ(dir.entries().back(), "vgapan-0082.png");
    // Past 9999 the numbers grow a digit.
    std::ofstream(dir.file("vgapan-9999.png")) << "";
    std::string error;
    EXPECT_EQ(host::write_numbered_file(dir.path().string(), "vgapan-", ".png", bytes("x"), error),
              dir.file("vgapan-10000.png"));
}

TEST(TemporaryFiles, TheNumbersStopAtTheLargestAndNeverWrap) {
    test::TempDir dir;
    std::ofstream(dir.file("vgapan-18446744073709551614.png")) << "kept";
    std::string error;
    EXPECT_EQ(host::write_numbered_file(dir.path().string(), "vgapan-", ".png", bytes("x"), error),
              dir.file("vgapan-18446744073709551615.png"))
        << error;
    // No number is above that one: every later try fails, and says why.
    for (int i = 0; i < 2; ++i) {
        error.clear();
        EXPECT_FALSE(
            host::write_numbered_file(dir.path().string(), "vgapan-", ".png", bytes("y"), error));
        EXPECT_EQ(error, "'vgapan-18446744073709551615.png' is there and no number is above it; "
                         "remove or rename it");
    }
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"vgapan-18446744073709551614.png",
                                                       "vgapan-18446744073709551615.png"}));
}

TEST(TemporaryFiles, AMovedDirectoryKeepsItsTemporaryFoundAndRemoved) {
    test::TempDir dir;
    fs::create_directory(dir.file("a"));
    std::string error;
    {
        host::TemporaryFile temp;
        ASSERT_TRUE(temp.create(dir.file("a"), "out.gif", error)) << error;
        // The path used at creation is now stale, so the removal below works only if the temporary
        // can be found without it.
        fs::rename(dir.file("a"), dir.file("b"));
        ASSERT_EQ(
            fs::directory_iterator(dir.file("b"))->path().filename().string().rfind(".out.gif.", 0),
            0u);
        // What a signal handler does on a forced exit.
        host::remove_tracked_temporaries();
        // Checked while temp is still in scope, so the removal is the handler function's work and
        // not the destructor's.
        EXPECT_TRUE(fs::is_empty(dir.file("b")));
    }
    {
        host::TemporaryFile temp;
        ASSERT_TRUE(temp.create(dir.file("b"), "out.gif", error)) << error;
        fs::rename(dir.file("b"), dir.file("c"));
        // Completed where the directory now is.
        ASSERT_TRUE(temp.replace("out.gif", 0644, error)) << error;
    }
    // Exactly one entry, under the final name: the temporary became the file, with nothing left
    // beside it.
    EXPECT_EQ(fs::directory_iterator(dir.file("c"))->path().filename(), "out.gif");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.file("c")), fs::directory_iterator{}), 1);
}

TEST(TemporaryFiles, LinksLeadToTheirTargetsDirectory) {
    test::TempDir dir;
    fs::create_directory(dir.file("real"));
    // The relative link counts from its own directory, so two leads through one to real/target.
    // That file does not exist yet: only its directory has to.
    fs::create_symlink("real/target", dir.file("one"));
    fs::create_symlink(dir.file("one"), dir.file("two"));
    fs::create_symlink("loop-b", dir.file("loop-a"));
    fs::create_symlink("loop-a", dir.file("loop-b"));
    std::string error;
    const auto target = host::output_target(dir.file("two"), error);
    ASSERT_TRUE(target) << error;
    // Compared in canonical form, since the path of the temporary directory may itself pass
    // through links.
    EXPECT_EQ(target->dir, fs::canonical(dir.file("real")).string());
    EXPECT_EQ(target->name, "target");

    // The two links point at each other, so following them has to stop with an error instead of
    // going round forever.
    EXPECT_FALSE(host::output_target(dir.file("loop-a"), error));
    EXPECT_NE(error.find("symbolic links"), std::string::npos) << error;

    // Here the directory is missing as well, and the message must name the place the link leads
    // to, not just the link.
    fs::create_symlink("missing/file", dir.file("dangling"));
    const auto problem = host::output_path_problem(dir.file("dangling"));
    ASSERT_TRUE(problem);
    EXPECT_NE(problem->find("it leads to '" + dir.file("missing/file") + "'"), std::string::npos)
        << *problem;
    std::ofstream(dir.file("real/target")) << "";
    EXPECT_TRUE(host::same_output_file(dir.file("two"), dir.file("real/target")));
}

} // namespace
