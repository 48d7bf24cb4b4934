// Placeholder until this group is built: every entry answers 502.
#include "ftp/command.h"
#include "ftp/command_handlers.h"

namespace tessor::ftp {

void CmdLIST(TCommand& ASender) { ASender.SetNotImplemented(502, ASender.CommandHandler.Command); }
void CmdMLSD(TCommand& ASender) { ASender.SetNotImplemented(502, ASender.CommandHandler.Command); }
void CmdMLST(TCommand& ASender) { ASender.SetNotImplemented(502, ASender.CommandHandler.Command); }
void CmdSiteDIRSTYLE(TCommand& ASender) { ASender.SetNotImplemented(502, ASender.CommandHandler.Command); }
void StatPathListing(TCommand& ASender) { ASender.SetNotImplemented(502, ASender.CommandHandler.Command); }

}  // namespace tessor::ftp
