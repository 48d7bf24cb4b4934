// Login and session commands: USER, PASS, REIN, QUIT.
#include <chrono>
#include <thread>

#include "ftp/command.h"
#include "ftp/command_handlers.h"
#include "ftp/reply_texts.h"
#include "ftp/server.h"
#include "ftp/server_context.h"
#include "ftp/text_format.h"

namespace tessor::ftp {
namespace {

// Names are matched without regard to case. An empty account list makes no name anonymous.
bool IsAnonymousName(const TFTPServer& server, const std::string& name) {
    for (const auto& account : server.AnonymousAccounts)
        if (SameText(account, name)) return true;
    return false;
}

// A banner hook may change the whole reply; the code stays the engine's.
void RunBanner(const TOnBannerEvent& hook, TCommand& command, int code) {
    if (!hook) return;
    // The hook's text is set aside while the code is reset, then put back, so a code the hook
    // chose never reaches the client.
    hook(command.Context, command.Reply);
    std::vector<std::string> text = std::move(command.Reply.Text());
    command.Reply.SetCode(code);
    command.Reply.Text() = std::move(text);
}

// The pause after a refused anonymous password; ends early when the session is closed.
void PauseAfterRefusal(TFTPServerContext& session, uint32_t ms) {
    using Clock = std::chrono::steady_clock;
    // The deadline uses the steady clock, so changes to the wall clock neither stretch nor cut the
    // pause.
    const auto until = Clock::now() + std::chrono::milliseconds(ms);
    while (session.Connection().Connected() && Clock::now() < until) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
        // It sleeps at most 50 ms at a time, so a closed session stops the wait within about 50
        // ms. A 120 ms pause sleeps 50, 50, then 20.
        std::this_thread::sleep_for(std::min(left, std::chrono::milliseconds(50)));
    }
}

void LoginSucceeded(TCommand& command, const char* text) {
    TFTPServerContext& session = command.Context;
    command.Reply.SetReply(230, text);
    RunBanner(command.Server().Events.OnLoginSuccessBanner, command, 230);
    // After the banner hook, the format is forced back to normal whatever the hook set.
    command.Reply.ReplyFormat = TReplyFormat::rfNormal;
    // A success clears the count, so the attempts limit counts only failures since the last good
    // login.
    session.FailedLogins = 0;
}

// After a refusal: 530, or at the attempts limit 421 and the close.
void LoginRefused(TCommand& command) {
    TFTPServerContext& session = command.Context;
    // A limit of 0 means unlimited. With a limit of 3, failures one and two get 530, and the third
    // gets 421 and the disconnect.
    const uint32_t limit = session.SecurityOptions.PasswordAttempts;
    if (limit > 0 && session.FailedLogins >= limit) {
        // The banner hook may reword the 421 text, but RunBanner keeps the code at 421.
        command.Disconnect = true;
        command.Reply.SetReply(421, texts::kServiceNotAvailable);
        RunBanner(command.Server().Events.OnLoginFailureBanner, command, 421);
    } else {
        command.Reply.SetReply(530, texts::kNotLoggedIn);
    }
}

void PassAnonymous(TCommand& command, const std::string& password) {
    TFTPServerContext& session = command.Context;
    const TFTPServer& server = command.Server();
    // An empty password is always refused. The strict check then also needs an '@' or '.':
    // "guest@" and "a.b" pass, "guest" fails.
    bool acceptable = !password.empty();
    if (acceptable && server.AnonymousPassStrictCheck)
        acceptable = password.find_first_of("@.") != std::string::npos;
    if (acceptable) {
        session.Authenticated = true;
        session.Password = password;
        LoginSucceeded(command, texts::kAnonUserLoggedIn);
        return;
    }
    // The user type is reset to none, so a retry of PASS without a new USER gets 503.
    session.UserType = TFTPUserType::utNone;
    session.Password.clear();
    ++session.FailedLogins;
    // The pause happens before the refusal reply is built and sent.
    if (session.SecurityOptions.InvalidPassDelay > 0)
        PauseAfterRefusal(session, session.SecurityOptions.InvalidPassDelay);
    LoginRefused(command);
}

void PassAccount(TCommand& command, const std::string& password) {
    TFTPServerContext& session = command.Context;
    const auto& hook = command.Server().Events.OnUserLogin;
    // Without a login hook, the refusal does not count toward the attempts limit.
    if (!hook) {
        command.Reply.SetReply(530, texts::kNotLoggedIn);
        return;
    }
    bool authenticated = false;
    // The hook gets the name that USER stored, together with this password.
    hook(session, session.UserName, password, authenticated);
    session.Authenticated = authenticated;
    // The password is stored before the outcome is known and cleared again on failure.
    session.Password = password;
    if (authenticated) {
        LoginSucceeded(command, texts::kUserLoggedIn);
        return;
    }
    session.Password.clear();
    ++session.FailedLogins;
    LoginRefused(command);
}

}  // namespace

void CmdUSER(TCommand& ASender) {
    TFTPServerContext& session = ASender.Context;
    const TFTPServer& server = ASender.Server();
    const std::string& name = ASender.UnparsedParams;
    // Any USER logs the session out first, whatever the name.
    session.Authenticated = false;
    // A name on the anonymous list is taken as a normal user when anonymous login is off.
    if (server.AllowAnonymousLogin && IsAnonymousName(server, name)) {
        session.UserType = TFTPUserType::utAnonymousUser;
        session.SetUserName(name);
        ASender.Reply.SetReply(331, texts::kAnonUserOk);
        return;
    }
    session.UserType = TFTPUserType::utNormalUser;
    // An empty name sets the normal-user type but keeps whatever user name was stored before, and
    // answers 332.
    if (name.empty()) {
        ASender.Reply.SetReply(332, texts::kNeedAccount);
        return;
    }
    session.SetUserName(name);
    ASender.Reply.SetReply(331, texts::kUserOkNeedPass);
}

void CmdPASS(TCommand& ASender) {
    TFTPServerContext& session = ASender.Context;
    const std::string& password = ASender.UnparsedParams;
    // Authentication is cleared up front, so a failing PASS also logs out a session that was
    // logged in.
    session.Authenticated = false;
    try {
        switch (session.UserType) {
            case TFTPUserType::utNone: ASender.Reply.SetReply(503, texts::kLoginWithUserFirst); break;
            case TFTPUserType::utAnonymousUser: PassAnonymous(ASender, password); break;
            case TFTPUserType::utNormalUser: PassAccount(ASender, password); break;
        }
    } catch (const TConnectionClosed&) {
        // A closed connection passes on and ends the session. Any other exception becomes a 503
        // carrying its message.
        throw;
    } catch (const std::exception& error) {
        // A failing hook is answered, not turned into a closed connection.
        ASender.Reply.SetReply(503, error.what());
    }
    const auto& after = ASender.Server().Events.OnAfterUserLogin;
    // The after-login hook runs only for a successful login, once the reply is already prepared.
    if (session.Authenticated && after) after(session);
}

void CmdREIN(TCommand& ASender) {
    if (!ASender.LoginGate()) return;
    // REIN passes the login gate first, then resets the session state and answers 220.
    ASender.Context.ReInitialize();
    ASender.Reply.SetReply(220, texts::kServiceReadyForNewUser);
}

void CmdQUIT(TCommand& ASender) {
    // The reply starts as the entry's 221 "Goodbye."; the entry closes the connection.
    RunBanner(ASender.Server().Events.OnQuitBanner, ASender, 221);
}

}  // namespace tessor::ftp
