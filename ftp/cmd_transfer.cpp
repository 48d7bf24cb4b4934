// Placeholder until this group is built: every entry answers 502.
#include "ftp/command.h"
#include "ftp/command_handlers.h"

namespace tessor::ftp {

void CmdTYPE(TCommand& ASender) { ASender.SetNotImplemented(502, ASender.CommandHandler.Command); }
void CmdSTRU(TCommand& ASender) { ASender.SetNotImplemented(502, ASender.CommandHandler.Command); }
void CmdMODE(TCommand& ASender) { ASender.SetNotImplemented(502, ASender.CommandHandler.Command); }
void CmdREST(TCommand& ASender) { ASender.SetNotImplemented(502, ASender.CommandHandler.Command); }
void CmdALLO(TCommand& ASender) { ASender.SetNotImplemented(502, ASender.CommandHandler.Command); }
void CmdRETR(TCommand& ASender) { ASender.SetNotImplemented(502, ASender.CommandHandler.Command); }
void CmdSTOR(TCommand& ASender) { ASender.SetNotImplemented(502, ASender.CommandHandler.Command); }
void CmdABOR(TCommand& ASender) { ASender.SetNotImplemented(502, ASender.CommandHandler.Command); }
void CmdOptsModeZ(TCommand& ASender) { ASender.SetNotImplemented(502, ASender.CommandHandler.Command); }

}  // namespace tessor::ftp
