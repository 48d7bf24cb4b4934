/*
 * Tests the process-watching helpers. It parses a process start time from stat-format text and
 * looks one up by pid. It covers an exclusive instance lock file that can be tested without taking
 * it. It also covers a start marker that counts as alive only while the same process runs. Forked
 * children hold locks or are killed and reaped, so liveness is checked against real processes.
 */
#include "platform/process_watch.h"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "temp_dir.h"

namespace tessor::platform {
namespace {

using test::TTempDir;

// The start time comes from the 22nd stat field, 987654 in tail. Fields are counted from the state
// letter after the parenthesised name, so spaces or ") " inside the name cannot shift them. A Z or
// X state, too few fields or a non-numeric value gives nullopt.
TEST(ProcessWatch, ParsesStartTimeFromStatText) {
    const std::string tail = " 1 1 1 0 -1 4194560 100 0 0 0 0 0 0 0 20 0 1 0 987654 1000 100";
    struct TCase {
        std::string Text;
        std::optional<uint64_t> Start;
    };
    const TCase cases[] = {
        {"42 (TessorFTPServ) S" + tail, 987654},
        {"42 (a) b) c) R" + tail, 987654},          // a name holding ") " is skipped whole
        {"42 (x y) S" + tail, 987654},
        {"42 (gone) Z" + tail, std::nullopt},       // zombies are not alive
        {"42 (gone) X" + tail, std::nullopt},
        {"42 (short) S 1 1", std::nullopt},
        {"no parenthesis", std::nullopt},
        {"", std::nullopt},
        {"42 (x) S 1 1 1 0 -1 4194560 100 0 0 0 0 0 0 0 20 0 1 0 12ab 1", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseProcessStartTime(c.Text), c.Start) << c.Text;
}

// A pid of 0 or below has no start time, and neither does a forked child once waitpid has reaped
// it.
TEST(ProcessWatch, OwnProcessHasAStartTimeAndAReapedChildHasNone) {
    EXPECT_TRUE(ProcessStartTime(::getpid()));
    EXPECT_FALSE(ProcessStartTime(0));
    EXPECT_FALSE(ProcessStartTime(-5));
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_FALSE(ProcessStartTime(child));
}

// TryAcquire returns empty while the lock is held, even by this same process. Destroying the
// returned object at the end of the block frees it. A path inside a missing directory throws
// instead of returning empty.
TEST(ProcessWatch, InstanceLockIsExclusiveAndSeenWithoutTakingIt) {
    TTempDir temp;
    const std::string path = temp / "svc.lock";
    EXPECT_FALSE(IsInstanceLockHeld(path));   // no file yet
    {
        auto first = TInstanceLock::TryAcquire(path);
        ASSERT_TRUE(first);
        EXPECT_TRUE(IsInstanceLockHeld(path));
        EXPECT_FALSE(TInstanceLock::TryAcquire(path));
        // Testing the lock must never take it, or a service starting at that
        // moment would think another instance runs.
        EXPECT_TRUE(IsInstanceLockHeld(path));
    }
    EXPECT_FALSE(IsInstanceLockHeld(path));
    EXPECT_TRUE(TInstanceLock::TryAcquire(path));
    EXPECT_THROW(TInstanceLock::TryAcquire(temp / "missing/dir/x.lock"), std::runtime_error);
}

// A child takes the lock, reports through the pipe and pauses. Once it is killed and reaped, the
// lock reads as free without any cleanup by the child.
TEST(ProcessWatch, InstanceLockOfAnotherProcess) {
    TTempDir temp;
    const std::string path = temp / "svc.lock";
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        auto lock = TInstanceLock::TryAcquire(path);
        char c = lock ? 'y' : 'n';
        (void)!::write(ready[1], &c, 1);
        ::pause();
        ::_exit(0);
    }
    char c = 0;
    // Blocking on the pipe makes the checks run only after the child has tried the lock.
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    EXPECT_EQ(c, 'y');
    EXPECT_TRUE(IsInstanceLockHeld(path));
    EXPECT_FALSE(TInstanceLock::TryAcquire(path));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    EXPECT_FALSE(IsInstanceLockHeld(path));   // the lock dies with its process
    ::close(ready[0]);
    ::close(ready[1]);
}

// A marker holds a pid and that process's start time. After the child is killed and reaped, the
// marker reads as not alive even though the file remains, until RemoveStartMarker deletes it.
TEST(ProcessWatch, StartMarkerLivesAsLongAsItsProcess) {
    TTempDir temp;
    const std::string path = temp / "svc.starting";
    EXPECT_FALSE(IsStartMarkerAlive(path));
    const pid_t child = ::fork();
    if (child == 0) {
        ::pause();
        ::_exit(0);
    }
    WriteStartMarker(path, child);
    EXPECT_TRUE(IsStartMarkerAlive(path));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    EXPECT_FALSE(IsStartMarkerAlive(path));
    RemoveStartMarker(path);
    EXPECT_FALSE(std::filesystem::exists(path));

    // A marker naming a live pid with another start time is someone else's.
    { std::ofstream(path) << ::getpid() << " 1\n"; }
    EXPECT_FALSE(IsStartMarkerAlive(path));
    { std::ofstream(path) << "garbage"; }
    // Unparsable contents count as not alive rather than raising an error.
    EXPECT_FALSE(IsStartMarkerAlive(path));
}

}  // namespace
}  // namespace tessor::platform
