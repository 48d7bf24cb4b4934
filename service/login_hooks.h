// The hooks that decide who may log in and where their files are, dress the
// login and QUIT replies, and pick the address a passive reply advertises.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/line_list.h"
#include "ftp/reply.h"
#include "ftp/server_context.h"

namespace tessor::service {

class TTessorFTP;
struct TAccountSnapshot;

// Home folder of the LAST account whose login equals `user` byte for byte and
// whose pas.ini line equals PasswordDigest(password); nullopt when none does.
// A line that folders.ini or pas.ini lacks counts as a mismatch.
std::optional<std::string> FindAccountFolder(const TAccountSnapshot& accounts,
                                             const std::string& user, const std::string& password);

// The 19 text lines of the login reply: a 16-line picture, " ", the welcome, " ".
std::vector<std::string> LoginBannerLines(const std::string& user);

// True when a passive reply to a client at `clientIP` keeps the engine's own
// address: no prefix list loaded, or a line of it that begins the address.
bool KeepsEngineAddress(const std::optional<TLineList>& prefixes, const std::string& clientIP);

// The handlers the engine calls (OnUserLogin, OnLoginSuccessBanner, OnQuitBanner, OnPASVReply).
void FTPSUserLogin(const TTessorFTP& module, ftp::TFTPServerContext& ASender, const std::string& AUsername,
                   const std::string& APassword, bool& AAuthenticated);
void FTPSLoginSuccessBanner(ftp::TFTPServerContext& ASender, ftp::TReplyFTP& AGreeting);
void FTPSQuitBanner(ftp::TFTPServerContext& ASender, ftp::TReplyFTP& AGreeting);
void FTPSPASVReply(const TTessorFTP& module, ftp::TFTPServerContext& ASender, std::string& VIP,
                   uint16_t& VPort, ftp::TIPVersion AIPVer);

// Assigns the four handlers above on the module's engine.
void AssignLoginHooks(TTessorFTP& module);

}  // namespace tessor::service
