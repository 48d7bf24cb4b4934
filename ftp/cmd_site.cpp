// Placeholder until this group is built: every entry answers 502.
#include "ftp/command.h"
#include "ftp/command_handlers.h"

namespace tessor::ftp {

void CmdSITE(TCommand& ASender) { ASender.SetNotImplemented(502, ASender.CommandHandler.Command); }
void CmdSiteHELP(TCommand& ASender) { ASender.SetNotImplemented(502, ASender.CommandHandler.Command); }
void CmdSiteATTRIB(TCommand& ASender) { ASender.SetNotImplemented(502, ASender.CommandHandler.Command); }
void CmdSiteUMASK(TCommand& ASender) { ASender.SetNotImplemented(502, ASender.CommandHandler.Command); }
void CmdSiteCHMOD(TCommand& ASender) { ASender.SetNotImplemented(502, ASender.CommandHandler.Command); }
void CmdSiteCHOWN(TCommand& ASender) { ASender.SetNotImplemented(502, ASender.CommandHandler.Command); }
void CmdSiteCHGRP(TCommand& ASender) { ASender.SetNotImplemented(502, ASender.CommandHandler.Command); }
void CmdSiteZONE(TCommand& ASender) { ASender.SetNotImplemented(502, ASender.CommandHandler.Command); }
void CmdSiteUTIME(TCommand& ASender) { ASender.SetNotImplemented(502, ASender.CommandHandler.Command); }

}  // namespace tessor::ftp
