/*
 * Implements the tessorftpctl commands that act on the TessorFTP service through the platform
 * service manager. Each command checks its words, opens the service through OpenTessorService, and
 * then either queries or changes its state or sends it a control code. Start and stop wait for any
 * pending state to settle before acting and again afterwards, so they report only a settled state
 * or throw. Connections and kick exchange data with the service through etc/message.txt:
 * connections deletes the file, sends its code and polls for the new one, while kick writes the
 * line before sending its code. Failures become TCtlError or TUsageError; on success every command
 * returns 0.
 */
#include "ctl/service_commands.h"

#include <chrono>
#include <filesystem>
#include <iostream>
#include <memory>
#include <thread>

#include "common/line_list.h"
#include "ctl/ctl_error.h"
#include "platform/service_manager.h"

namespace tessor::ctl {

namespace {

using platform::TServiceHandle;
using platform::TServiceState;
using namespace std::chrono_literals;

// Looked up in the service manager database, and also used to build the service log file name in
// the start failure message.
constexpr char kServiceName[] = "TessorFTP";
// Sent by reload, connections and kick; ParseControlCode accepts 128..255, so "control" can send
// these same codes too.
constexpr uint32_t kReloadCode = 135;
constexpr uint32_t kExportConnectionsCode = 136;
constexpr uint32_t kKickCode = 137;
// The timeout message in WaitSettled spells out "15 s" as text, so changing this value means
// changing that text as well.
constexpr auto kSettleTime = 15s;          // start and stop wait this long at most
constexpr auto kPollStep = 100ms;
// Together this is about 3 s of waiting (30 × 100 ms) before connections gives up on the file.
constexpr int kMessagePolls = 30;          // the list file is looked for 30 times, 100 ms apart
constexpr auto kMessageSettle = 500ms;     // then given this long to be written completely

// A command that takes no words reports the first extra word by name.
void RequireNoArgs(const TArgs& args) {
    if (!args.empty()) throw TUsageError("unexpected argument \"" + args.front() + "\"");
}

// Opens the manager and then the service; a manager that can't be opened and a service that isn't
// registered get different messages, both naming the manager's directory.
std::unique_ptr<TServiceHandle> OpenTessorService() {
    auto manager = platform::TServiceManager::Open();
    if (!manager) throw TCtlError("cannot open the service manager database " + platform::ScmDirectory());
    auto service = manager->OpenService(kServiceName);
    if (!service)
        throw TCtlError(std::string("the service ") + kServiceName + " is not registered in " +
                        platform::ScmDirectory() + " (run TessorFTPService /install)");
    return service;
}

// A single query that throws on failure, unlike WaitSettled, which retries failed queries.
TServiceState Query(TServiceHandle& service) {
    TServiceState state;
    if (!service.QueryStatus(state)) throw TCtlError("cannot read the service state: " + service.LastError());
    return state;
}

// Stopped, running and paused count as final; every other state is pending and keeps WaitSettled
// polling.
bool IsSettled(TServiceState state) {
    return state == TServiceState::Stopped || state == TServiceState::Running || state == TServiceState::Paused;
}

// Polls until the state is no longer pending; a query that fails now and then
// (the service busy with another caller) is retried until the time is up.
TServiceState WaitSettled(TServiceHandle& service) {
    // The deadline is taken from the steady clock, so changing the wall clock neither shortens nor
    // stretches the wait.
    const auto deadline = std::chrono::steady_clock::now() + kSettleTime;
    std::string lastProblem = "no answer";
    for (;;) {
        TServiceState state;
        if (service.QueryStatus(state)) {
            if (IsSettled(state)) return state;
            lastProblem = std::string("still ") + platform::ServiceStateName(state);
        } else {
            lastProblem = service.LastError();
        }
        // The deadline is checked after each poll, so at least one query is always made, and the
        // wait can run over by one poll step plus the query time.
        if (std::chrono::steady_clock::now() >= deadline)
            throw TCtlError("the service did not settle within 15 s: " + lastProblem);
        std::this_thread::sleep_for(kPollStep);
    }
}

// Passes the code to the service; a refusal is thrown with the code number and the platform's
// error text.
void SendCode(TServiceHandle& service, uint32_t code) {
    if (!service.Control(code))
        throw TCtlError("the service did not take control code " + std::to_string(code) + ": " + service.LastError());
}

}  // namespace

// The text is checked before std::stoul. At most three digits means stoul can't overflow, and the
// digit test rejects signs, blanks and hex. For example, "0200" fails the length test, while "300"
// passes it but fails the range test below.
unsigned ParseControlCode(const std::string& text) {
    if (text.empty() || text.size() > 3 || text.find_first_not_of("0123456789") != std::string::npos)
        throw TUsageError("control code must be a number from 128 to 255, not \"" + text + "\"");
    const unsigned code = static_cast<unsigned>(std::stoul(text));
    if (code < 128 || code > 255) throw TUsageError("control code must be a number from 128 to 255, not " + text);
    return code;
}

// Prints the state of one query as it is, without waiting for a pending state to settle.
int CmdStatus(const TInstallPaths&, const TArgs& args) {
    RequireNoArgs(args);
    auto service = OpenTessorService();
    std::cout << platform::ServiceStateName(Query(*service)) << '\n';
    return 0;
}

int CmdStart(const TInstallPaths&, const TArgs& args) {
    RequireNoArgs(args);
    auto service = OpenTessorService();
    // Waiting first lets a service that is starting or stopping finish. Only a stopped service
    // gets a start request, so a running service is reported as it is and a paused one fails the
    // check below.
    TServiceState state = WaitSettled(*service);
    if (state == TServiceState::Stopped) {
        if (!service->Start()) throw TCtlError("cannot start the service: " + service->LastError());
        state = WaitSettled(*service);
    }
    if (state != TServiceState::Running)
        throw TCtlError(std::string("the service did not start (") + platform::ServiceStateName(state) +
                        "); see etc/log.txt and " + platform::ScmDirectory() + "/" + kServiceName + ".log");
    std::cout << platform::ServiceStateName(state) << '\n';
    return 0;
}

int CmdStop(const TInstallPaths&, const TArgs& args) {
    RequireNoArgs(args);
    auto service = OpenTessorService();
    // An already stopped service is reported without a request; a running or paused one gets a
    // stop request and a second wait.
    TServiceState state = WaitSettled(*service);
    if (state != TServiceState::Stopped) {
        if (!service->Stop()) throw TCtlError("cannot stop the service: " + service->LastError());
        state = WaitSettled(*service);
    }
    if (state != TServiceState::Stopped)
        throw TCtlError(std::string("the service did not stop (") + platform::ServiceStateName(state) + ")");
    std::cout << platform::ServiceStateName(state) << '\n';
    return 0;
}

int CmdReload(const TInstallPaths&, const TArgs& args) {
    RequireNoArgs(args);
    SendCode(*OpenTessorService(), kReloadCode);
    std::cout << "the service is reloading its accounts\n";
    return 0;
}

// Deleting the old file first means that a file appearing after the code is sent comes from this
// request.
int CmdConnections(const TInstallPaths& paths, const TArgs& args) {
    RequireNoArgs(args);
    auto service = OpenTessorService();
    const std::filesystem::path file = paths.Etc("message.txt");
    std::error_code ec;
    // remove with an error_code returns false without setting ec when the file doesn't exist, so a
    // missing file is not treated as a failure.
    std::filesystem::remove(file, ec);
    if (ec) throw TCtlError("cannot delete " + file.string() + ": " + ec.message());
    SendCode(*service, kExportConnectionsCode);
    bool appeared = false;
    // The loop sleeps before each check, so the first look comes 100 ms after the code; an error
    // from exists counts as "not there yet".
    for (int i = 0; i < kMessagePolls && !appeared; ++i) {
        std::this_thread::sleep_for(kPollStep);
        appeared = std::filesystem::exists(file, ec);
    }
    if (!appeared) throw TCtlError("the service did not write " + file.string() + " in time");
    // The file has no lock: give the service time to finish writing it.
    std::this_thread::sleep_for(kMessageSettle);
    TLineList lines;
    try {
        // Load failures are rethrown as TCtlError, so the caller handles them like any other
        // command failure.
        lines = LoadLineList(file.string());
    } catch (const std::exception& e) {
        throw TCtlError(e.what());
    }
    for (const std::string& line : lines) std::cout << line << '\n';
    return 0;
}

int CmdKick(const TInstallPaths& paths, const TArgs& args) {
    // The user and the address arrive as one argument, so the pair has to be quoted on the command
    // line.
    if (args.size() != 1) throw TUsageError("kick takes exactly one line: \"USER ADDRESS\" as connections prints it");
    const std::string& line = args.front();
    // A CR or LF would turn the saved list into more than one line.
    if (line.find_first_of("\r\n") != std::string::npos) throw TUsageError("the line must not contain CR or LF");
    // The service is opened before the file is written, so an unregistered service fails without
    // touching message.txt.
    auto service = OpenTessorService();
    try {
        SaveLineList(paths.Etc("message.txt"), {line});
    } catch (const std::exception& e) {
        throw TCtlError(e.what());
    }
    SendCode(*service, kKickCode);
    std::cout << "the service closes every connection matching \"" << line << "\"\n";
    return 0;
}

// Sends any code from 128 to 255 unchanged, including the three named codes above.
int CmdControl(const TInstallPaths&, const TArgs& args) {
    if (args.size() != 1) throw TUsageError("control takes one code from 128 to 255");
    const unsigned code = ParseControlCode(args.front());
    SendCode(*OpenTessorService(), code);
    std::cout << "the service took control code " << code << '\n';
    return 0;
}

}  // namespace tessor::ctl
