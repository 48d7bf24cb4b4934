// Placeholder until this group is built: every entry answers 502.
#include "ftp/command.h"
#include "ftp/command_handlers.h"

namespace tessor::ftp {

void CmdCWD(TCommand& ASender) { ASender.SetNotImplemented(502, ASender.CommandHandler.Command); }
void CmdCDUP(TCommand& ASender) { ASender.SetNotImplemented(502, ASender.CommandHandler.Command); }
void CmdPWD(TCommand& ASender) { ASender.SetNotImplemented(502, ASender.CommandHandler.Command); }
void CmdMKD(TCommand& ASender) { ASender.SetNotImplemented(502, ASender.CommandHandler.Command); }
void CmdRMD(TCommand& ASender) { ASender.SetNotImplemented(502, ASender.CommandHandler.Command); }
void CmdDELE(TCommand& ASender) { ASender.SetNotImplemented(502, ASender.CommandHandler.Command); }
void CmdRNFR(TCommand& ASender) { ASender.SetNotImplemented(502, ASender.CommandHandler.Command); }
void CmdRNTO(TCommand& ASender) { ASender.SetNotImplemented(502, ASender.CommandHandler.Command); }
void CmdSIZE(TCommand& ASender) { ASender.SetNotImplemented(502, ASender.CommandHandler.Command); }
void CmdMDTM(TCommand& ASender) { ASender.SetNotImplemented(502, ASender.CommandHandler.Command); }
void CmdMFMT(TCommand& ASender) { ASender.SetNotImplemented(502, ASender.CommandHandler.Command); }
void CmdMFCT(TCommand& ASender) { ASender.SetNotImplemented(502, ASender.CommandHandler.Command); }
void CmdMFF(TCommand& ASender) { ASender.SetNotImplemented(502, ASender.CommandHandler.Command); }

}  // namespace tessor::ftp
