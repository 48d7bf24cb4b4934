// Shared by the engine tests of the informational and SITE commands: the
// engine configured as the service configures it (its hooks as no-ops, a login
// for bob) and the expected texts of this system.
#pragma once
#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "ftp/server.h"
#include "ftp/server_context.h"

namespace tessor::ftp::infotest {

using Lines = std::vector<std::string>;
using testing::EngineFixture;
using testing::TestClient;
using testing::TestReply;

// The hooks the service assigns, as no-ops: the engine decides what it offers
// from which hooks are present.
inline void AssignServiceHooks(TFTPServerEvents& e) {
    e.OnUserLogin = [](Ctx&, Str, Str, bool& ok) { ok = true; };
    e.OnLoginSuccessBanner = [](Ctx&, TReplyFTP&) {};
    e.OnQuitBanner = [](Ctx&, TReplyFTP&) {};
    e.OnPASVReply = [](Ctx&, std::string&, uint16_t&, TIPVersion) {};
    e.OnChangeDirectory = [](Ctx&, std::string&) {};
    e.OnListDirectory = [](Ctx&, Str, TFTPListOutput&, Str, Str) {};
    e.OnGetFileSize = [](Ctx&, Str, int64_t& size) { size = -1; };
    e.OnRetrieveFile = [](Ctx&, Str, std::unique_ptr<TStream>&) {};
    e.OnStoreFile = [](Ctx&, Str, bool, std::unique_ptr<TStream>&) {};
    e.OnDeleteFile = [](Ctx&, Str) {};
    e.OnRenameFile = [](Ctx&, Str, Str) {};
    e.OnMakeDirectory = [](Ctx&, std::string&) {};
    e.OnRemoveDirectory = [](Ctx&, std::string&) {};
    e.OnFileExistCheck = [](Ctx&, Str, bool&) {};
    e.OnCustomListDirectory = [](Ctx&, Str, std::vector<std::string>&, Str, Str) {};
    e.OnCustomPathProcess = [](Ctx&, std::string&) {};
    e.OnMLST = [](Ctx&, Str, TFTPListOutput&) {};
    e.OnSiteCHGRP = [](Ctx&, std::string&, Str, bool&) {};
    e.OnStat = [](Ctx&, std::vector<std::string>&) {};
    e.OnCombineFiles = [](Ctx&, Str, const std::vector<std::string>&) {};
}

// A name left-aligned in the ten characters of a HELP column.
inline std::string Field(const std::string& name) {
    return name.size() >= 10 ? name : name + std::string(10 - name.size(), ' ');
}

// The nine HELP rows of this system, row by row.
inline const std::vector<Lines> kSystemHelpRows = {
    {"ABOR", "EPRT", "MLSD", "NOOP", "RETR", "STOR", "XPWD"},
    {"ACCT*", "EPSV", "MLST", "OPTS", "RMD", "STOU", "XRMD"},
    {"ALLO", "FEAT", "MODE", "PASS", "RNFR", "STRU"},
    {"APPE", "HELP", "MRCP*", "PASV", "RNTO", "SYST"},
    {"CDUP", "LIST", "MRSQ*", "PORT", "SITE", "TYPE"},
    {"CLNT", "MAIL*", "MSAM*", "PWD", "SIZE", "USER"},
    {"COMB", "MFCT", "MSND*", "QUIT", "SMNT", "XCUP"},
    {"CWD", "MKD", "MSOM*", "REIN", "SPSV", "XCWD"},
    {"DELE", "MLFL*", "NLST", "REST", "STAT", "XMKD"},
};

// The engine as the service configures it: the service's hooks (as no-ops) and
// a login for bob.
class InfoTest : public EngineFixture {
protected:
    void SetUp() override {
        AssignServiceHooks(Server.Events);
        Server.Events.OnUserLogin = SimpleLogin("bob", "secret");
    }
    TestClient LoggedIn() {
        TestClient c = Connect();
        LogIn(c, "bob", "secret");
        return c;
    }
    // Sends each line and compares the whole reply.
    struct Exchange { std::string line; Lines reply; };
    void Check(TestClient& c, const std::vector<Exchange>& table) {
        for (const auto& x : table) EXPECT_EQ(c.Command(x.line).Lines, x.reply) << x.line;
    }
};

inline std::string NotImplemented(const std::string& word) { return "\"" + word + "\" Command not implemented."; }

// The server's offset from UTC in minutes, worked out without tm_gmtoff.
inline int OffsetMinutes() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return static_cast<int>((timegm(&local) - now) / 60);
}

inline std::string ZoneText(int minutes) {
    return "UTC" + std::string(minutes >= 0 ? "+" : "") + std::to_string(minutes);
}

}  // namespace tessor::ftp::infotest
