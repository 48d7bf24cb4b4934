// The service process end to end: a fake service run by RunServiceApplication
// in a forked child, driven through the client side of the service manager
// and through raw bytes on its control endpoint.
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "fake_service.h"
#include "platform/process_watch.h"
#include "platform/scm_database.h"
#include "platform/service_manager.h"
#include "platform/unix_socket.h"
#include "temp_dir.h"

namespace tessor::platform {
namespace {

using namespace std::chrono_literals;
using test::TFakeOptions;
using test::TStartBehaviour;

// Each test gets its own temp folder, and the environment points at the database under scm. temp
// is declared first because the members after it are built from its path. events is the file the
// fake service appends to, and stderrPath catches the children's stderr. children lists forked
// pids not yet reaped, which TearDown kills and reaps so a failed test leaves no service running.
class ServiceProcess : public ::testing::Test {
protected:
    test::TTempDir temp;
    test::TScopedScmDir scm{temp / "scm"};
    TScmDatabase database{temp / "scm"};
    std::string events = temp / "events";
    std::string stderrPath = temp / "stderr";
    std::vector<pid_t> children;

    void TearDown() override {
        for (pid_t child : children) {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
        }
    }

    // The child sends stderr to stderrPath, runs the fake service through RunServiceApplication
    // with argv {"FakeSvc"} and exits with its result. _exit skips atexit handlers and static
    // destructors inside the child. The parent only records the pid.
    pid_t Launch(TStartBehaviour start = TStartBehaviour::Succeed, std::string gate = {}) {
        const pid_t child = ::fork();
        if (child == 0) {
            const int err = ::open(stderrPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
            if (err >= 0) ::dup2(err, STDERR_FILENO);
            test::TFakeService service({start, events, gate});
            char name[] = "FakeSvc";
            char* argv[] = {name, nullptr};
            ::_exit(RunServiceApplication(service, 1, argv));
        }
        children.push_back(child);
        return child;
    }

    // The exit code of child, or -1 when it has not ended within 10 s.
    int WaitExit(pid_t child) {
        // 1000 polls of 10 ms give the 10 s limit, and WNOHANG keeps each poll from blocking.
        for (int i = 0; i < 1000; ++i) {
            int status = 0;
            if (::waitpid(child, &status, WNOHANG) == child) {
                // The reaped pid leaves children so TearDown does not kill or wait on it again.
                std::erase(children, child);
                // A death by signal reads as 128 plus the signal number, e.g. 137 for SIGKILL, so
                // it cannot look like exit 0 or 1.
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(10ms);
        }
        return -1;
    }

    // Opens the manager on this test's database and registers FakeSvc on first use. Launch starts
    // the process itself, so the program path only fills the record.
    std::unique_ptr<TServiceHandle> Handle() {
        auto manager = TServiceManager::Open();
        if (!manager) return nullptr;
        if (!manager->OpenService("FakeSvc")) manager->Register({"FakeSvc", "Fake Service", "manual", "/bin/false"});
        return manager->OpenService("FakeSvc");
    }

    // Polls QueryStatus up to 500 times at 10 ms, 5 s in all. A failed query counts as "not yet".
    static bool WaitState(TServiceHandle& handle, TServiceState wanted) {
        for (int i = 0; i < 500; ++i) {
            TServiceState state;
            if (handle.QueryStatus(state) && state == wanted) return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }

    // Sends bytes as they are and returns the reply line ("" when none came).
    std::string Raw(const std::string& bytes, bool closeWrite = false) {
        TConnectStatus status;
        TUniqueFd fd = ConnectUnixSocket(database.SocketPath("FakeSvc"), status);
        if (!fd.Valid()) return "";
        if (!bytes.empty()) SendWithin(fd.Get(), bytes, 1000);   // a refusal may come first
        // Half-closing tells the service that input has ended while its reply can still be read.
        if (closeWrite) ::shutdown(fd.Get(), SHUT_WR);
        // Waits up to 5 s for one reply line; when none arrives the result is the empty string.
        return ReceiveLineWithin(fd.Get(), 5000).value_or("");
    }
};

// Codes 135, 128 and 255 reach DoCustomControl and succeed. 200, where the handler throws, and
// 201, which is not handled, reach it and fail. 127 and 256 never reach the service, so events
// lists only the five delivered codes between start and stop. After Stop the process exits 0,
// removes its socket and frees its lock.
TEST_F(ServiceProcess, RunsDeliversCodesAndStops) {
    const pid_t child = Launch();
    auto handle = Handle();
    ASSERT_TRUE(handle);
    ASSERT_TRUE(WaitState(*handle, TServiceState::Running));

    struct TCase {
        uint32_t Code;
        bool Accepted;
        std::string ErrorPart;
    };
    const TCase cases[] = {
        {135, true, ""},
        {128, true, ""},
        {255, true, ""},
        {200, false, "boom at 200"},              // the handler threw: that request fails
        {201, false, "did not handle"},
        {127, false, "out of range"},             // refused before it is sent
        {256, false, "out of range"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Code);
        EXPECT_EQ(handle->Control(c.Code), c.Accepted);
        if (!c.Accepted) {
            EXPECT_NE(handle->LastError().find(c.ErrorPart), std::string::npos) << handle->LastError();
        }
    }
    // Continue is refused with a message about pause and continue, and the state stays Running.
    EXPECT_FALSE(handle->Continue());
    EXPECT_NE(handle->LastError().find("pause and continue"), std::string::npos);
    TServiceState state;
    ASSERT_TRUE(handle->QueryStatus(state));
    EXPECT_EQ(state, TServiceState::Running);

    ASSERT_TRUE(handle->Stop()) << handle->LastError();
    EXPECT_EQ(WaitExit(child), 0);
    EXPECT_EQ(test::ReadFile(events), "start\ncontrol 135\ncontrol 128\ncontrol 255\ncontrol 200\ncontrol 201\nstop\n");
    EXPECT_FALSE(std::filesystem::exists(database.SocketPath("FakeSvc")));
    EXPECT_FALSE(IsInstanceLockHeld(database.LockPath("FakeSvc")));
    ASSERT_TRUE(handle->QueryStatus(state));
    EXPECT_EQ(state, TServiceState::Stopped);
    EXPECT_FALSE(handle->Control(135));
    EXPECT_EQ(handle->LastError(), "the service is not running");
}

// The control socket must carry mode 0600 so that only its owner can connect.
TEST_F(ServiceProcess, EndpointIsPrivate) {
    Launch();
    auto handle = Handle();
    ASSERT_TRUE(handle && WaitState(*handle, TServiceState::Running));
    struct stat st {};
    ASSERT_EQ(::stat(database.SocketPath("FakeSvc").c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// Both SIGTERM and SIGINT run ServiceStop, give exit 0 and remove the socket. events is cleared
// first because each round appends to the same file.
TEST_F(ServiceProcess, StopSignalsStopCleanly) {
    for (int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig);
        std::filesystem::remove(events);
        const pid_t child = Launch();
        auto handle = Handle();
        ASSERT_TRUE(handle && WaitState(*handle, TServiceState::Running));
        ::kill(child, sig);
        EXPECT_EQ(WaitExit(child), 0);
        EXPECT_EQ(test::ReadFile(events), "start\nstop\n");
        EXPECT_FALSE(std::filesystem::exists(database.SocketPath("FakeSvc")));
    }
}

// A start that reports false or throws ends the process with exit 1 and the reason on stderr.
// ServiceStop never runs and no socket is left behind. The service then reads as Stopped.
TEST_F(ServiceProcess, FailedStartEndsTheProcess) {
    struct TCase {
        TStartBehaviour Start;
        std::string Message;
    };
    const TCase cases[] = {
        {TStartBehaviour::Refuse, "did not start"},
        {TStartBehaviour::Throw, "boom at start"},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(events);
        std::filesystem::remove(stderrPath);
        const pid_t child = Launch(c.Start);
        EXPECT_EQ(WaitExit(child), 1);
        EXPECT_EQ(test::ReadFile(events), "start\n");
        EXPECT_NE(test::ReadFile(stderrPath).find(c.Message), std::string::npos) << test::ReadFile(stderrPath);
        EXPECT_FALSE(std::filesystem::exists(database.SocketPath("FakeSvc")));
        auto handle = Handle();
        TServiceState state;
        ASSERT_TRUE(handle && handle->QueryStatus(state));
        EXPECT_EQ(state, TServiceState::Stopped);
    }
}

// While ServiceStart waits for the gate file, the state is StartPending and Control and Stop are
// refused. A SIGTERM sent then is held until the start finishes and only then stops the service,
// so events is exactly start, then stop.
TEST_F(ServiceProcess, StartPendingRefusesControlAndHonoursSignals) {
    const std::string gate = temp / "gate";
    const pid_t child = Launch(TStartBehaviour::WaitForGate, gate);
    auto handle = Handle();
    ASSERT_TRUE(handle && WaitState(*handle, TServiceState::StartPending));
    EXPECT_FALSE(handle->Control(135));
    EXPECT_NE(handle->LastError().find("start pending"), std::string::npos) << handle->LastError();
    EXPECT_FALSE(handle->Stop());
    // SIGTERM while starting: the stop runs as soon as the start is done.
    ::kill(child, SIGTERM);
    // The pause lets the signal arrive before the gate opens, so it really lands during the start.
    std::this_thread::sleep_for(100ms);
    { std::ofstream(gate) << "go"; }
    EXPECT_EQ(WaitExit(child), 0);
    EXPECT_EQ(test::ReadFile(events), "start\nstop\n");
}

// Each raw request gets one ERR line naming the cause, and the service keeps serving. The cases
// are unknown verbs, out-of-range or malformed codes, bytes outside text, empty lines, lines past
// the length cap, and silence or an unfinished line until the timeout. 5000 newlines are answered
// as an empty first line. Only the final Control reaches the fake service.
TEST_F(ServiceProcess, GarbageIsRefusedAndTheServiceGoesOn) {
    Launch();
    auto handle = Handle();
    ASSERT_TRUE(handle && WaitState(*handle, TServiceState::Running));
    const std::pair<std::string, std::string> cases[] = {
        {"HELLO\n", "ERR unknown request"},
        {"status\n", "ERR unknown request"},
        {"CONTROL 999\n", "ERR control code out of range 128..255"},
        {"CONTROL 12\n", "ERR control code out of range 128..255"},
        {"CONTROL x\n", "ERR malformed control code"},
        {std::string("\0\xff\x01\n", 4), "ERR invalid characters in request"},
        {"\n", "ERR empty request"},
        {std::string(5000, 'A'), "ERR request too long"},
        {std::string(5000, '\n'), "ERR empty request"},
        {"", "ERR request timed out"},                // says nothing within the time
        {"STAT", "ERR request timed out"},            // never finishes its line
    };
    for (const auto& [bytes, reply] : cases) EXPECT_EQ(Raw(bytes), reply) << bytes.substr(0, 20);
    EXPECT_EQ(Raw("STATUS", true), "");   // closed before the line ended: dropped quietly
    EXPECT_EQ(Raw("STATUS\n"), "OK running");

    EXPECT_TRUE(handle->Control(135));
    EXPECT_EQ(test::ReadFile(events), "start\ncontrol 135\n");
}

// idle keeps forty connections open without sending anything. A later status query and Control
// must still be served, within WaitState's 5 s.
TEST_F(ServiceProcess, ManyIdleClientsDoNotBlockOthers) {
    Launch();
    auto handle = Handle();
    ASSERT_TRUE(handle && WaitState(*handle, TServiceState::Running));
    std::vector<TUniqueFd> idle;
    for (int i = 0; i < 40; ++i) {
        TConnectStatus status;
        idle.push_back(ConnectUnixSocket(database.SocketPath("FakeSvc"), status));
    }
    // The idle ones are timed out after a bounded wait; the service answers again.
    EXPECT_TRUE(WaitState(*handle, TServiceState::Running));
    EXPECT_TRUE(handle->Control(135));
}

// The second launch finds the instance lock held and exits 1 with "running already" on stderr. The
// first instance keeps its socket and serves until it is stopped.
TEST_F(ServiceProcess, SecondInstanceIsRefused) {
    const pid_t first = Launch();
    auto handle = Handle();
    ASSERT_TRUE(handle && WaitState(*handle, TServiceState::Running));
    const pid_t second = Launch();
    EXPECT_EQ(WaitExit(second), 1);
    EXPECT_NE(test::ReadFile(stderrPath).find("running already"), std::string::npos);
    EXPECT_TRUE(handle->Control(135));
    EXPECT_TRUE(std::filesystem::exists(database.SocketPath("FakeSvc")));
    ASSERT_TRUE(handle->Stop());
    EXPECT_EQ(WaitExit(first), 0);
}

// Binding a socket and closing it leaves a socket file that nobody listens on. The service must
// read as Stopped, and a launch must replace that file and come up Running.
TEST_F(ServiceProcess, StaleEndpointIsReplaced) {
    database.EnsureExists();
    {
        // An endpoint file left by a process that was killed: nobody listens.
        TUniqueFd fd(::socket(AF_UNIX, SOCK_STREAM, 0));
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string path = database.SocketPath("FakeSvc");
        // At most sun_path minus one bytes are copied, so the zeroed address keeps its terminator.
        path.copy(address.sun_path, sizeof address.sun_path - 1);
        ASSERT_EQ(::bind(fd.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    }
    auto handle = Handle();
    TServiceState state;
    ASSERT_TRUE(handle && handle->QueryStatus(state));
    EXPECT_EQ(state, TServiceState::Stopped);
    const pid_t child = Launch();
    ASSERT_TRUE(WaitState(*handle, TServiceState::Running));
    ASSERT_TRUE(handle->Stop());
    EXPECT_EQ(WaitExit(child), 0);
}

// Runs only as root. A child switches to uid and gid 65534 and connects once the folders and
// socket are opened to it. Every request gets "ERR access denied", nothing reaches the fake
// service, and the state stays Running.
TEST_F(ServiceProcess, OtherUsersAreRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    Launch();
    auto handle = Handle();
    ASSERT_TRUE(handle && WaitState(*handle, TServiceState::Running));
    // Open the way to the endpoint so that only the credential check stands.
    for (const std::string& path : {temp.Path(), database.Directory()}) ::chmod(path.c_str(), 0711);
    ::chmod(database.SocketPath("FakeSvc").c_str(), 0666);

    for (const std::string request : {"STATUS\n", "CONTROL 135\n", "STOP\n"}) {
        int pipeFds[2];
        ASSERT_EQ(::pipe(pipeFds), 0);
        const pid_t client = ::fork();
        if (client == 0) {
            std::string reply = "setuid failed";
            // setgid has to come first, because once the uid is dropped the process can no longer
            // change its group.
            if (::setgid(65534) == 0 && ::setuid(65534) == 0) reply = Raw(request);
            (void)!::write(pipeFds[1], reply.data(), reply.size());
            ::_exit(0);
        }
        ::close(pipeFds[1]);
        char buffer[256];
        // One read is enough for the short reply; an n of 0 or -1 becomes an empty string.
        const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
        ::close(pipeFds[0]);
        ::waitpid(client, nullptr, 0);
        EXPECT_EQ(std::string(buffer, n > 0 ? static_cast<size_t>(n) : 0), "ERR access denied") << request;
    }
    TServiceState state;
    ASSERT_TRUE(handle->QueryStatus(state));
    EXPECT_EQ(state, TServiceState::Running);
    EXPECT_EQ(test::ReadFile(events), "start\n");
}

// Start runs the registered program detached. Its $PPID is not the test's pid, TESSORFTP_SCM_DIR
// points at the database, stderr goes to the service log, and the marker file begins with its pid.
// With no endpoint it reads as StartPending, and a second Start is refused. Once it is killed, the
// state returns to Stopped and the marker is removed. An unrunnable program path makes Start fail
// with "cannot run".
TEST_F(ServiceProcess, StartSpawnsTheRegisteredProgramDetached) {
    const std::string script = temp / "program.sh";
    const std::string seen = temp / "seen";
    {
        std::ofstream out(script);
        out << "#!/bin/sh\necho to the log >&2\necho \"$TESSORFTP_SCM_DIR $PPID\" > '" << seen << "'\nexec sleep 30\n";
    }
    ::chmod(script.c_str(), 0755);
    auto manager = TServiceManager::Open();
    ASSERT_TRUE(manager && manager->Register({"Spawned", "Spawned", "manual", script}));
    auto handle = manager->OpenService("Spawned");
    ASSERT_TRUE(handle);
    ASSERT_TRUE(handle->Start()) << handle->LastError();

    // It runs but has no endpoint: start pending, and a second start is refused.
    TServiceState state;
    ASSERT_TRUE(handle->QueryStatus(state));
    EXPECT_EQ(state, TServiceState::StartPending);
    EXPECT_FALSE(handle->Start());
    // Waits up to 5 s for the script to write its line.
    for (int i = 0; i < 500 && test::ReadFile(seen).empty(); ++i) std::this_thread::sleep_for(10ms);
    const std::string line = test::ReadFile(seen);
    EXPECT_TRUE(line.starts_with(database.Directory() + " ")) << line;
    EXPECT_NE(line, database.Directory() + " " + std::to_string(::getpid()) + "\n");   // not our child
    EXPECT_EQ(test::ReadFile(database.LogPath("Spawned")), "to the log\n");

    std::ifstream marker(database.MarkerPath("Spawned"));
    pid_t pid = 0;
    // The marker begins with the spawned pid, which is read here to kill that process directly.
    ASSERT_TRUE(marker >> pid);
    ::kill(pid, SIGKILL);
    EXPECT_TRUE(WaitState(*handle, TServiceState::Stopped));
    EXPECT_FALSE(std::filesystem::exists(database.MarkerPath("Spawned")));

    ASSERT_TRUE(manager->Register({"Missing", "Missing", "manual", temp / "no-such-program"}));
    auto missing = manager->OpenService("Missing");
    ASSERT_TRUE(missing);
    EXPECT_FALSE(missing->Start());
    EXPECT_NE(missing->LastError().find("cannot run"), std::string::npos) << missing->LastError();
}

}  // namespace
}  // namespace tessor::platform
