// Recording file hooks for the transfer tests.
#include "transfer_fixture.h"

#include <chrono>
#include <thread>

namespace tessor::ftp::testing {

void TransferFixture::Record(std::string call) {
    // The hooks run on session threads while the test thread reads calls_, so every access takes
    // lock_.
    std::lock_guard<std::mutex> l(lock_);
    calls_.push_back(std::move(call));
}

void TransferFixture::InstallHooks() {
    Server.Events.OnUserLogin = SimpleLogin("bob", "secret");
    // Each call is recorded before any check, so Calls also lists attempts that fail.
    Server.Events.OnRetrieveFile = [this](TFTPServerContext&, const std::string& path,
                                          std::unique_ptr<TStream>& stream) {
        Record("RETR " + path);
        // A thrown TFTPError becomes a 550 reply carrying its message.
        if (auto e = HookErrors.find(path); e != HookErrors.end()) throw TFTPError(e->second);
        // "/pattern" is served from a generated stream only when PatternSize is positive;
        // otherwise it is looked up in Files like any path.
        if (PatternSize > 0 && path == "/pattern") {
            stream = std::make_unique<TPatternStream>(PatternSize, PatternReleased);
            return;
        }
        // A path not in Files leaves the stream null, which the engine answers with 550.
        if (auto f = Files.find(path); f != Files.end())
            stream = std::make_unique<TMemoryStream>(f->second, nullptr, UseFdStreams);
    };
    Server.Events.OnStoreFile = [this](TFTPServerContext&, const std::string& path, bool append,
                                       std::unique_ptr<TStream>& stream) {
        Record((append ? "APPE " : "STOR ") + path);
        if (auto e = HookErrors.find(path); e != HookErrors.end()) throw TFTPError(e->second);
        // The record is shared by the stream and uploads_, so the test can still read it after the
        // engine drops the stream.
        auto record = std::make_shared<TStreamRecord>();
        auto s = std::make_unique<TMemoryStream>(UploadSeed, record);
        s->SeekBeyondEndError = UploadSeekError;
        {
            std::lock_guard<std::mutex> l(lock_);
            // A later upload to the same path replaces the earlier record.
            uploads_[path] = record;
        }
        stream = std::move(s);
    };
}

TestClient TransferFixture::LoggedIn() {
    InstallHooks();
    Start();
    return AnotherClient();
}

TestClient TransferFixture::NotLoggedIn() {
    InstallHooks();
    Start();
    return Connect();
}

TestClient TransferFixture::AnotherClient() {
    TestClient client = Connect();
    LogIn(client, "bob", "secret");
    return client;
}

int TransferFixture::Pasv(TestClient& client) {
    TestReply reply = client.Command("PASV");
    EXPECT_EQ(reply.Code, 227) << reply.Last();
    return PasvPort(reply.Last());
}

std::vector<std::string> TransferFixture::Calls() {
    std::lock_guard<std::mutex> l(lock_);
    return calls_;
}

// Copies the record under the lock, then waits outside it so the engine's release is not blocked.
std::shared_ptr<TStreamRecord> TransferFixture::Upload(const std::string& path) {
    std::shared_ptr<TStreamRecord> record;
    {
        std::lock_guard<std::mutex> l(lock_);
        auto it = uploads_.find(path);
        if (it == uploads_.end()) return nullptr;
        record = it->second;
    }
    // Polls up to 500 times every 10 ms, about 5 s, and returns the record even if it was never
    // released.
    for (int i = 0; i < 500 && !record->ReleasedSnapshot(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return record;
}

bool TransferFixture::WaitNoSessions(int timeoutMs) {
    // Polls every 10 ms; the check after the loop gives the engine one last chance at the timeout.
    for (int waited = 0; waited < timeoutMs; waited += 10) {
        if (Server.SessionCount() == 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return Server.SessionCount() == 0;
}

}  // namespace tessor::ftp::testing
