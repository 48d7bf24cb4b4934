// Placeholder until this group is built: every entry answers 502.
#include "ftp/command.h"
#include "ftp/command_handlers.h"

namespace tessor::ftp {

void CmdUSER(TCommand& ASender) { ASender.SetNotImplemented(502, ASender.CommandHandler.Command); }
void CmdPASS(TCommand& ASender) { ASender.SetNotImplemented(502, ASender.CommandHandler.Command); }
void CmdREIN(TCommand& ASender) { ASender.SetNotImplemented(502, ASender.CommandHandler.Command); }
void CmdQUIT(TCommand& ASender) { ASender.SetNotImplemented(502, ASender.CommandHandler.Command); }

}  // namespace tessor::ftp
