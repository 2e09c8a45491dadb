// The lock that keeps a second program out of a data folder.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include "FolderLock.h"

using namespace kelvaris;
namespace fs = std::filesystem;

namespace {

class FolderLock : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/kelvaris-lock-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override { fs::remove_all(dir); }

    // The message a second lock of folder gets, or "" when it is taken.
    static std::string SecondLock(const fs::path& folder)
    {
        try {
            TFolderLock lock(folder);
            return "";
        } catch (const TFolderInUse& e) {
            return e.what();
        }
    }

    fs::path dir;
};

} // namespace

// Held, the folder is refused under any name that leads to it; it leaves
// nothing in the folder, and closed it is free at once.
TEST_F(FolderLock, SecondIsRefusedUntilTheFirstIsFreed)
{
    fs::create_symlink(dir, dir.string() + "-link");
    {
        auto first = std::make_unique<TFolderLock>(dir);
        EXPECT_EQ(SecondLock(dir), "the folder " + dir.string() + " is in use");
        EXPECT_EQ(SecondLock(dir.string() + "-link"), "the folder " + dir.string() + "-link is in use");
        EXPECT_EQ(SecondLock(dir / "."), "the folder " + (dir / ".").string() + " is in use");
        EXPECT_TRUE(fs::is_empty(dir)) << "a file was made in the folder";
        // Another folder is not held.
        fs::create_directory(dir / "other");
        EXPECT_EQ(SecondLock(dir / "other"), "");
        first.reset();
        EXPECT_EQ(SecondLock(dir), "");
    }
    fs::remove(dir.string() + "-link");
}

// A holder killed outright leaves no lock behind.
TEST_F(FolderLock, IsFreeOnceItsHolderIsKilled)
{
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ready[0]);
        TFolderLock lock(dir);
        (void)!::write(ready[1], "x", 1);
        for (;;) ::pause();
    }
    ::close(ready[1]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1) << "the child did not take the lock";
    ::close(ready[0]);
    EXPECT_EQ(SecondLock(dir), "the folder " + dir.string() + " is in use");
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    EXPECT_EQ(SecondLock(dir), "");
}

// What cannot be locked is named with its cause, not taken for a folder in use.
TEST_F(FolderLock, NoFolderIsNamed)
{
    const struct {
        const char* name;
        fs::path at;
        const char* cause;
    } cases[] = {
        {"nothing there", dir / "gone", "No such file or directory"},
        {"a file", dir / "file", "Not a directory"},
    };
    { std::ofstream(dir / "file") << "x"; }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            TFolderLock lock(c.at);
            ADD_FAILURE() << "locked";
        } catch (const TFolderInUse& e) {
            ADD_FAILURE() << e.what();
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), "cannot lock the folder " + c.at.string() + ": " + c.cause);
        }
    }
}
