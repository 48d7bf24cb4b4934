// Preparing data connections: PORT and EPRT (active), PASV, P@SW, EPSV and
// SPSV (passive), with the address checks and the passive listener.
#include <string>

#include "ftp/command.h"
#include "ftp/command_handlers.h"
#include "ftp/data_channel.h"
#include "ftp/reply_texts.h"
#include "ftp/server.h"
#include "ftp/server_context.h"
#include "ftp/text_format.h"

namespace tessor::ftp {
namespace {

// The address and port a passive set-up ends with.
struct TPassiveEndpoint {
    // The address reported to the client is the listener's local address after binding, which may
    // differ from the address requested.
    std::string IP;
    uint16_t Port = 0;
    TIPVersion Version = TIPVersion::ipV4;
};

// Refuses every set-up command but EPSV once "EPSV ALL" was sent.
bool RefusedAfterEpsvAll(TCommand& cmd) {
    // EpsvAll is set only by "EPSV ALL" and is not cleared anywhere here; the reply names the
    // refused command.
    if (!cmd.Context.EpsvAll) return false;
    cmd.Reply.SetReply(501, Format(texts::kNotAllowedAfterEpsvAll, cmd.CommandHandler.Command.c_str()));
    return true;
}

// A decimal number of a PORT argument; anything else fails the command with
// the conversion error.
int64_t PortNumber(const std::string& piece) {
    // Blanks around the number are allowed. A non-number throws TFTPError with kNotAnInteger
    // before any range check, as with "PORT 1,2,3,4,x,5".
    const std::string text = Trim(piece);
    auto value = ParseInt(text);
    if (!value) throw TFTPError(Format(texts::kNotAnInteger, text.c_str()));
    return *value;
}

// Accepts 0..255 after trimming; it is applied to all six pieces, so a port byte of 256 fails here
// even though it parsed.
bool IsByte(const std::string& piece) {
    auto value = ParseInt(Trim(piece));
    return value && *value >= 0 && *value <= 255;
}

// Sets DataPortDenied and sends the refusal. PORT, EPRT, PASV and SPSV clear the flag when they
// start; EPSV clears it only just before it binds.
void DenyDataPort(TCommand& cmd, int code, const char* text) {
    cmd.Context.DataPortDenied = true;
    cmd.Reply.SetReply(code, text);
}

// Passive listener for PASV, P@SW, EPSV and SPSV: bound to the address the
// client reached (or what OnPASVBeforeBind made of it).
TPassiveEndpoint SetupPassiveListener(TFTPServerContext& session, TIPVersion version) {
    const TFTPServerEvents& events = session.Server().Events;
    // The listener starts from the local address of the control connection, so the client is told
    // the address it already reached.
    std::string ip = session.Connection().LocalIP();
    uint16_t port = 0;
    // The hook may change both the address and the port before the listener binds; the port stays
    // 0 unless it sets one.
    if (events.OnPASVBeforeBind) events.OnPASVBeforeBind(session, ip, port, version);
    TDataChannel& channel = PrepareDataChannel(session, true);
    channel.IP = ip;
    channel.Port = port;
    channel.IPVersion = version;
    StartListener(channel);
    // Passive mode is set only after the listener has started.
    session.Passive = true;
    // The endpoint reports the listener's actual local address and port.
    return {channel.Listener.LocalIP(), static_cast<uint16_t>(channel.Listener.LocalPort()), version};
}

// Lets the host change what the client is told; the listener itself stays as it was bound.
void CallPASVReply(TFTPServerContext& session, TPassiveEndpoint& endpoint) {
    const auto& hook = session.Server().Events.OnPASVReply;
    if (hook) hook(session, endpoint.IP, endpoint.Port, endpoint.Version);
}

}  // namespace

void CmdPORT(TCommand& ASender) {
    TFTPServerContext& session = ASender.Context;
    // Cleared first, so an earlier refusal doesn't stay set even when the login gate or EPSV ALL
    // stops this command.
    session.DataPortDenied = false;
    if (!ASender.LoginGate()) return;
    if (RefusedAfterEpsvAll(ASender)) return;
    if (session.SecurityOptions.BlockAllPORTTransfers) return DenyDataPort(ASender, 502, texts::kPortDisabled);
    // Passive mode is cleared before the arguments are checked, so even a PORT refused below has
    // taken the session out of passive mode.
    session.Passive = false;

    std::string rest = ASender.UnparsedParams;
    std::string bytes[6];
    // Splits "h1,h2,h3,h4,p1,p2". Everything after the fifth comma forms the last piece, so extra
    // commas end up there and fail the number conversion.
    for (int i = 0; i < 5; ++i) bytes[i] = Fetch(rest, ',');
    bytes[5] = rest;
    // The address pieces stay as sent (blanks included) for the same-address check.
    const std::string address = bytes[0] + "." + bytes[1] + "." + bytes[2] + "." + bytes[3];
    const int64_t high = PortNumber(bytes[4]);
    const int64_t low = PortNumber(bytes[5]);
    for (const auto& piece : bytes)
        if (!IsByte(piece)) return DenyDataPort(ASender, 501, texts::kPortOutOfRange);
    // For example, "PORT 10,0,0,5,4,1" gives 4*256+1 = 1025, just above the reserved range
    // 1..1024.
    session.DataPort = static_cast<int>(high * 256 + low);

    if (session.SecurityOptions.NoReservedRangePORT && session.DataPort >= 1 && session.DataPort <= 1024)
        return DenyDataPort(ASender, 504, texts::kPortReservedRange);
    // The comparison is made on the text as sent, so a piece with a blank, such as " 10", never
    // matches the peer address.
    if (session.SecurityOptions.RequirePORTFromSameIP && address != session.Connection().PeerIP())
        return DenyDataPort(ASender, 504, texts::kPortSameIP);

    // Active mode: this only prepares the data channel with the client's address and port.
    TDataChannel& channel = PrepareDataChannel(session, false);
    channel.IP = address;
    channel.Port = session.DataPort;
    channel.IPVersion = TIPVersion::ipV4;
    ASender.Reply.SetReply(200, Format(texts::kCommandSuccessful, "PORT"));
}

void CmdEPRT(TCommand& ASender) {
    TFTPServerContext& session = ASender.Context;
    session.DataPortDenied = false;
    if (!ASender.LoginGate()) return;
    // EPRT accepts only the protocol of the control connection.
    const TIPVersion control = session.Connection().IPVersion();
    session.Passive = false;
    if (RefusedAfterEpsvAll(ASender)) return;
    if (ASender.UnparsedParams.empty())
        return DenyDataPort(ASender, 501, Format(texts::kErrorInParameters, "EPRT").c_str());
    const TFTPSecurityOptions& security = session.SecurityOptions;
    if (security.BlockAllPORTTransfers) {
        ASender.Reply.SetReply(502, texts::kPortDisabled);
        return;
    }

    std::string rest = ASender.UnparsedParams;
    const char delimiter = rest[0];
    Fetch(rest, delimiter);
    // A missing or non-numeric protocol or port becomes -1, which fails the checks below.
    const int64_t protocol = ParseInt(Trim(Fetch(rest, delimiter))).value_or(-1);
    const std::string address = Fetch(rest, delimiter);
    const int64_t port = ParseInt(Trim(Fetch(rest, delimiter))).value_or(-1);

    // Protocol 2 on a host without IPv6 is refused before the mismatch test, with its own message.
    if (protocol == 2 && !HostHasIPv6()) return DenyDataPort(ASender, 522, texts::kProtocolNotSupported1);
    const bool matches = (protocol == 1 && control == TIPVersion::ipV4) || (protocol == 2 && control == TIPVersion::ipV6);
    if (!matches)
        return DenyDataPort(ASender, 522,
                            control == TIPVersion::ipV4 ? texts::kProtocolMismatch1 : texts::kProtocolMismatch2);
    if (port < 0 || port > 65535) return DenyDataPort(ASender, 500, texts::kInvalidPortNumber);
    session.DataPort = static_cast<int>(port);
    if (security.NoReservedRangePORT && port >= 1 && port <= 1024)
        return DenyDataPort(ASender, 504, texts::kPortReservedRange);
    // The address is checked after the port, so an empty address combined with a bad port gets the
    // port error.
    if (address.empty()) return DenyDataPort(ASender, 500, texts::kInvalidIPAddress);
    if (security.RequirePORTFromSameIP && address != session.Connection().PeerIP())
        return DenyDataPort(ASender, 504, texts::kPortSameIP);

    TDataChannel& channel = PrepareDataChannel(session, false);
    channel.IP = address;
    channel.Port = session.DataPort;
    channel.IPVersion = control;
    ASender.Reply.SetReply(200, Format(texts::kCommandSuccessful, "EPRT"));
}

void CmdPASV(TCommand& ASender) {
    TFTPServerContext& session = ASender.Context;
    session.DataPortDenied = false;
    if (!ASender.LoginGate()) return;
    if (RefusedAfterEpsvAll(ASender)) return;
    TPassiveEndpoint endpoint = SetupPassiveListener(session, session.Connection().IPVersion());
    CallPASVReply(session, endpoint);
    std::string text = endpoint.IP;
    for (char& c : text)
        if (c == '.') c = ',';
    text.append(1, ',').append(std::to_string(endpoint.Port / 256)).append(1, ',').append(std::to_string(endpoint.Port % 256));
    ASender.Reply.SetReply(227, Format(texts::kEnteringPassive, text.c_str()));
}

// Like PASV, but the reply holds only the port number, and OnPASVReply is not called.
void CmdSPSV(TCommand& ASender) {
    TFTPServerContext& session = ASender.Context;
    session.DataPortDenied = false;
    if (!ASender.LoginGate()) return;
    if (RefusedAfterEpsvAll(ASender)) return;
    TPassiveEndpoint endpoint = SetupPassiveListener(session, session.Connection().IPVersion());
    ASender.Reply.SetReply(227, std::to_string(endpoint.Port));
}

void CmdEPSV(TCommand& ASender) {
    TFTPServerContext& session = ASender.Context;
    if (!ASender.LoginGate()) return;
    const TIPVersion control = session.Connection().IPVersion();
    const std::string& p = ASender.UnparsedParams;
    // With no parameter, the protocol of the control connection is used.
    TIPVersion requested = control;
    if (!p.empty()) {
        // -1 marks a non-number. "ALL" in any case then switches the session to EPSV ALL; anything
        // else is refused with the list of supported protocols.
        const int64_t number = ParseInt(Trim(p)).value_or(-1);
        if (number == -1) {
            if (SameText(p, "ALL")) {
                session.EpsvAll = true;
                ASender.Reply.SetReply(200, texts::kEpsvAllSent);
            } else {
                ASender.Reply.SetReply(522, HostHasIPv6() ? texts::kProtocolNotSupported12 : texts::kProtocolNotSupported1);
            }
            return;
        }
        if (number == 1) {
            requested = TIPVersion::ipV4;
        } else if (number == 2) {
            if (!HostHasIPv6()) {
                ASender.Reply.SetReply(522, texts::kProtocolNotSupported1);
                return;
            }
            requested = TIPVersion::ipV6;
        } else {
            ASender.Reply.SetReply(522, control == TIPVersion::ipV6 ? texts::kPlainProtocolNotSupported2
                                                                    : texts::kPlainProtocolNotSupported1);
            return;
        }
    }
    // A protocol other than the control connection's is refused, as in EPRT.
    if (requested != control) {
        ASender.Reply.SetReply(522, control == TIPVersion::ipV4 ? texts::kProtocolMismatch1 : texts::kProtocolMismatch2);
        return;
    }
    session.DataPortDenied = false;
    TPassiveEndpoint endpoint = SetupPassiveListener(session, requested);
    CallPASVReply(session, endpoint);
    // The extended reply carries only the port, as in "|||1025|".
    ASender.Reply.SetReply(229, Format(texts::kEnteringExtPassive, ("|||" + std::to_string(endpoint.Port) + "|").c_str()));
}

}  // namespace tessor::ftp
