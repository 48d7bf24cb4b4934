// Engine fixture for data-connection and transfer tests: recording hooks that
// hand out memory streams, a logged-in client, and passive set-up helpers.
//
//   Files["/a.txt"] = "hello";          // served by OnRetrieveFile
//   TestClient c = LoggedIn();           // hooks installed, engine started
//   int port = Pasv(c);
//   c.SendLine("RETR a.txt"); ...        // 150, data on `port`, 226
//   Upload("/u.bin")->DataSnapshot();    // what an upload stream held when released
#pragma once
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "data_client.h"
#include "engine_fixture.h"
#include "memory_stream.h"

namespace tessor::ftp::testing {

class TransferFixture : public EngineFixture {
protected:
    // Set before LoggedIn(); read by the hooks on the session threads.
    std::map<std::string, std::string> Files;        // path -> content for downloads
    std::map<std::string, std::string> HookErrors;   // path -> message the hooks throw
    bool UseFdStreams = false;                        // downloads take the sendfile path
    int64_t PatternSize = 0;                          // > 0: "/pattern" is a TPatternStream this large
    std::string UploadSeed;                           // what a fresh upload stream already holds
    const char* UploadSeekError = nullptr;            // upload streams refuse Seek beyond their size
    std::shared_ptr<std::atomic<bool>> PatternReleased = std::make_shared<std::atomic<bool>>(false);

    // Installs the login and file hooks, starts the engine, connects and logs in.
    TestClient LoggedIn();
    // The same without logging in (greeting read).
    TestClient NotLoggedIn();
    // Another logged-in client on the running engine.
    TestClient AnotherClient();
    // PASV and the port it announced (asserts the 227).
    int Pasv(TestClient& client);

    // Hook calls so far, e.g. "RETR /pub/a.txt", "STOR /u.bin", "APPE /u.bin".
    std::vector<std::string> Calls();
    // The record of the upload stream made for `path`; waits (bounded) until the
    // engine has released it. Null when no stream was made for the path.
    std::shared_ptr<TStreamRecord> Upload(const std::string& path);
    // Waits (bounded) until the engine has no session left.
    bool WaitNoSessions(int timeoutMs = 5000);

private:
    void InstallHooks();
    void Record(std::string call);

    std::mutex lock_;   // guards calls_ and uploads_
    std::vector<std::string> calls_;
    std::map<std::string, std::shared_ptr<TStreamRecord>> uploads_;
};

}  // namespace tessor::ftp::testing
