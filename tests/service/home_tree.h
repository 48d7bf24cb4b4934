// A fresh installed-tree skeleton (bin/ etc/ home/<user>/ tmp/) in a temporary
// folder for the file-hook and upload tests, with the event log pointed into
// it, plus a session of the real engine on one end of a socket pair.
#pragma once
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "ftp/server.h"
#include "ftp/server_context.h"
#include "service/event_log.h"

namespace tessor::service::testing {

namespace fs = std::filesystem;

class HomeTree : public ::testing::Test {
protected:
    fs::path Root;            // the installation base
    std::string RootFolder;   // Root/bin/ with the trailing "/", as the service has it

    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "tessor-ut-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        Root = pattern;
        for (const char* d : {"bin", "etc", "home/u", "tmp"}) fs::create_directories(Root / d);
        RootFolder = (Root / "bin").string() + "/";
        SetLogPath((Root / "etc" / "log.txt").string());
    }

    void TearDown() override {
        SetLogPath("");
        std::error_code ignored;
        fs::remove_all(Root, ignored);
    }

    // The disk path the service forms for a file of user u.
    std::string Disk(const std::string& relative) const { return RootFolder + "../home/u/" + relative; }
    fs::path Home(const std::string& relative = "") const { return Root / "home" / "u" / relative; }

    static void WriteFile(const fs::path& path, const std::string& bytes) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    static std::string ReadFile(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Messages of log.txt without their date-time prefix.
    std::vector<std::string> LogLines() const {
        std::string text = ReadFile(Root / "etc" / "log.txt");
        std::vector<std::string> lines;
        size_t start = 0, end;
        while ((end = text.find("\r\n", start)) != std::string::npos) {
            std::string line = text.substr(start, end - start);
            size_t gap = line.find("   ");
            lines.push_back(gap == std::string::npos ? line : line.substr(gap + 3));
            start = end + 2;
        }
        return lines;
    }
    void ClearLog() const { fs::remove(Root / "etc" / "log.txt"); }

    std::vector<std::string> TmpEntries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(Root / "tmp")) names.push_back(entry.path().filename());
        return names;
    }
};

// An engine session whose control connection is one end of a socket pair.
class TestSession {
public:
    TestSession(ftp::TFTPServer& server, const std::string& user, const std::string& homeDir) {
        int fds[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) throw std::runtime_error("socketpair");
        peer_ = fds[1];
        Session = std::make_unique<ftp::TFTPServerContext>(server, ftp::TSocket(fds[0]));
        Session->SetUserName(user);
        Session->HomeDir = homeDir;
        Session->Authenticated = true;
    }
    ~TestSession() { ::close(peer_); }
    TestSession(const TestSession&) = delete;
    TestSession& operator=(const TestSession&) = delete;

    ftp::TFTPServerContext& operator*() { return *Session; }
    std::string Handle() const { return std::to_string(Session->Connection().Handle()); }

    std::unique_ptr<ftp::TFTPServerContext> Session;

private:
    int peer_ = -1;
};

}  // namespace tessor::service::testing
