/*
 * Handles the engine's login, banner, QUIT and passive-reply events for one module. A login reads
 * the module's current account snapshot and matches the name and password digest against its
 * users, passwords and folders lines, which are read as parallel lists. On success it sets the
 * session's home folder, and every attempt is logged with the handle and address. AssignLoginHooks
 * wires the handlers in, holding the module by reference.
 */
#include "service/login_hooks.h"

#include <iterator>
#include <memory>
#include <string_view>

#include "common/password_digest.h"
#include "ftp/reply_texts.h"
#include "service/event_log.h"
#include "service/log_messages.h"
#include "service/tessor_ftp.h"

namespace tessor::service {
namespace {

// The picture above the welcome line of the login reply.
constexpr const char* kBannerPicture[] = {
    "    .--------------------------------------------------------.",
    "    |                                                        |",
    "    |        #####  #####   ####   ####   ###   ####         |",
    "    |          #    #      #      #      #   #  #   #        |",
    "    |          #    ####    ###    ###   #   #  ####         |",
    "    |          #    #          #      #  #   #  #  #         |",
    "    |          #    #####  ####   ####    ###   #   #        |",
    "    |                                                        |",
    "    |                  #####  #####  ####                    |",
    "    |                  #        #    #   #                   |",
    "    |                  ####     #    ####                    |",
    "    |                  #        #    #                       |",
    "    |                  #        #    #                       |",
    "    |                                                        |",
    "    '--------------------------------------------------------'",
    "              [#]>>>  files in  .  files out  >>>[#]",
};

// " handle:" H, for the log lines of one session.
std::string HandleText(const ftp::TFTPServerContext& session) {
    // Gives " handle:" followed by the connection's socket handle number, for example "
    // handle:17".
    std::string text = msg::kHandle;
    text += std::to_string(session.Connection().Handle());
    return text;
}

}  // namespace

std::optional<std::string> FindAccountFolder(const TAccountSnapshot& accounts,
                                             const std::string& user, const std::string& password) {
    std::optional<std::string> folder;
    std::optional<std::string> digest;   // computed once, at the first equal login
    // The digest is computed only once some line's login matches, so a name with no account line
    // costs no hashing.
    for (size_t i = 0; i < accounts.Users.size(); ++i) {
        if (accounts.Users[i] != user) continue;
        if (!digest) digest = PasswordDigest(password);
        // An index past the end of either shorter list is skipped. Example: Users {a,b,a},
        // Passwords {d1,d2,d1}, Folders {f1,f2,f3}; user a whose digest is d1 matches at 0 and at
        // 2, so f3 is returned.
        if (i >= accounts.Passwords.size() || i >= accounts.Folders.size()) continue;
        // No early exit: with several lines for one login the last match wins.
        if (accounts.Passwords[i] == *digest) folder = accounts.Folders[i];
    }
    return folder;
}

std::vector<std::string> LoginBannerLines(const std::string& user) {
    // The picture comes first, then a blank line, the welcome with the user name and "!", and a
    // closing blank line.
    std::vector<std::string> lines(std::begin(kBannerPicture), std::end(kBannerPicture));
    lines.emplace_back(" ");
    lines.push_back(ftp::texts::kWelcomeUser + user + "!");
    lines.emplace_back(" ");
    return lines;
}

bool KeepsEngineAddress(const std::optional<TLineList>& prefixes, const std::string& clientIP) {
    if (!prefixes) return true;
    for (const std::string& prefix : *prefixes) {
        if (std::string_view(clientIP).starts_with(prefix)) return true;
    }
    return false;
}

void FTPSUserLogin(const TTessorFTP& module, ftp::TFTPServerContext& ASender, const std::string& AUsername,
                   const std::string& APassword, bool& AAuthenticated) {
    // Holding our own reference keeps this set alive even if a reload swaps it meanwhile.
    const std::shared_ptr<const TAccountSnapshot> accounts = module.Accounts();
    // When nothing matches, AAuthenticated, HomeDir and CurrentDir stay as the engine passed them.
    // The log line below reads AAuthenticated after this step.
    if (const auto folder = FindAccountFolder(*accounts, AUsername, APassword)) {
        AAuthenticated = true;
        ASender.HomeDir = *folder;
        // Moved in from a string: assigning the literal trips a false -Wrestrict of GCC 12.
        ASender.CurrentDir = std::string("/");
    }
    std::string line = AAuthenticated ? msg::kLoggedIn : msg::kLoginRefused;
    line += ASender.UserNameSnapshot() + HandleText(ASender) + msg::kIP + ASender.Connection().PeerIP();
    WriteLog(line);
}

void FTPSLoginSuccessBanner(ftp::TFTPServerContext& ASender, ftp::TReplyFTP& AGreeting) {
    // Clearing first leaves only the banner lines in the reply.
    AGreeting.ClearText();
    for (std::string& line : LoginBannerLines(ASender.UserNameSnapshot())) AGreeting.AddLine(std::move(line));
}

void FTPSQuitBanner(ftp::TFTPServerContext& ASender, ftp::TReplyFTP& AGreeting) {
    // Replaces the QUIT reply text with one goodbye line that names the user, then logs the logout
    // with the handle.
    const std::string user = ASender.UserNameSnapshot();
    AGreeting.ClearText();
    AGreeting.AddLine(ftp::texts::kGoodbyeUser + user + "!");
    WriteLog(msg::kUser + user + HandleText(ASender) + msg::kQuit);
}

void FTPSPASVReply(const TTessorFTP& module, ftp::TFTPServerContext& ASender, std::string& VIP,
                   uint16_t& /*VPort*/, ftp::TIPVersion /*AIPVer*/) {
    // Clients on the internal networks are told the engine's own address,
    // everybody else the configured outside address.
    if (!KeepsEngineAddress(module.InternalPrefixes, ASender.Connection().PeerIP())) {
        // VPort and the IP version are never changed. The address changes only for clients outside
        // the internal prefixes.
        VIP = module.PasvReplyAddress;
    }
}

void AssignLoginHooks(TTessorFTP& module) {
    ftp::TFTPServerEvents& events = module.FTPS().Events;
    // The module's destructor deactivates the engine before its members go, so these by-reference
    // captures stay valid while handlers can run.
    events.OnUserLogin = [&module](ftp::TFTPServerContext& s, const std::string& user,
                                   const std::string& password, bool& authenticated) {
        FTPSUserLogin(module, s, user, password, authenticated);
    };
    // These two need no module, so they are assigned as plain functions.
    events.OnLoginSuccessBanner = FTPSLoginSuccessBanner;
    events.OnQuitBanner = FTPSQuitBanner;
    events.OnPASVReply = [&module](ftp::TFTPServerContext& s, std::string& ip, uint16_t& port,
                                   ftp::TIPVersion version) { FTPSPASVReply(module, s, ip, port, version); };
}

}  // namespace tessor::service
