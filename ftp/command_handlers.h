// Handlers of the command tables, one group per file (named after the group).
#pragma once

namespace tessor::ftp {

struct TCommand;

// cmd_session.cpp: login and session
void CmdUSER(TCommand& ASender);
void CmdPASS(TCommand& ASender);
void CmdREIN(TCommand& ASender);
void CmdQUIT(TCommand& ASender);

// cmd_data_setup.cpp: preparing data connections
void CmdPORT(TCommand& ASender);
void CmdEPRT(TCommand& ASender);
void CmdPASV(TCommand& ASender);      // PASV and P@SW
void CmdEPSV(TCommand& ASender);
void CmdSPSV(TCommand& ASender);

// cmd_transfer.cpp: transfer parameters and file transfers
void CmdTYPE(TCommand& ASender);
void CmdSTRU(TCommand& ASender);
void CmdMODE(TCommand& ASender);
void CmdREST(TCommand& ASender);
void CmdALLO(TCommand& ASender);
void CmdRETR(TCommand& ASender);
void CmdSTOR(TCommand& ASender);      // STOR, STOU and APPE
void CmdABOR(TCommand& ASender);
void CmdOptsModeZ(TCommand& ASender);

// cmd_paths.cpp: folders and files
void CmdCWD(TCommand& ASender);       // CWD and XCWD
void CmdCDUP(TCommand& ASender);      // CDUP and XCUP
void CmdPWD(TCommand& ASender);       // PWD and XPWD
void CmdMKD(TCommand& ASender);       // MKD and XMKD
void CmdRMD(TCommand& ASender);       // RMD and XRMD
void CmdDELE(TCommand& ASender);
void CmdRNFR(TCommand& ASender);
void CmdRNTO(TCommand& ASender);
void CmdSIZE(TCommand& ASender);
void CmdMDTM(TCommand& ASender);
void CmdMFMT(TCommand& ASender);
void CmdMFCT(TCommand& ASender);
void CmdMFF(TCommand& ASender);

// cmd_listing.cpp: listings
void CmdLIST(TCommand& ASender);      // LIST and NLST
void CmdMLSD(TCommand& ASender);
void CmdMLST(TCommand& ASender);
void CmdSiteDIRSTYLE(TCommand& ASender);
// STAT with a path (called by CmdSTAT).
void StatPathListing(TCommand& ASender);

// cmd_info.cpp: informational commands, OPTS and the security extensions
void CmdHELP(TCommand& ASender);
void CmdFEAT(TCommand& ASender);
void CmdOPTS(TCommand& ASender);
void CmdOptsMLST(TCommand& ASender);
void CmdSYST(TCommand& ASender);
void CmdSTAT(TCommand& ASender);      // main table and TransferCommands
void CmdCLNT(TCommand& ASender);
void CmdAnswerUnknown(TCommand& ASender);   // AUTH, PBSZ, CCC, CPSV, MIC, CONF, ENC
void CmdPROT(TCommand& ASender);
void CmdSSCN(TCommand& ASender);

// cmd_site.cpp: SITE and its sub-commands
void CmdSITE(TCommand& ASender);
void CmdSiteHELP(TCommand& ASender);
void CmdSiteATTRIB(TCommand& ASender);
void CmdSiteUMASK(TCommand& ASender);
void CmdSiteCHMOD(TCommand& ASender);
void CmdSiteCHOWN(TCommand& ASender);
void CmdSiteCHGRP(TCommand& ASender);
void CmdSiteZONE(TCommand& ASender);
void CmdSiteUTIME(TCommand& ASender);

// cmd_checksum.cpp: checksums and COMB
void CmdXCRC(TCommand& ASender);
void CmdXMD5(TCommand& ASender);
void CmdMD5(TCommand& ASender);
void CmdMMD5(TCommand& ASender);
void CmdCOMB(TCommand& ASender);

}  // namespace tessor::ftp
