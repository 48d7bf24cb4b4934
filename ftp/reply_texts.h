// The engine's fixed reply texts, in one place. Texts with %s / %d are filled
// with Format() from text_format.h; a received line is only ever an argument.
#pragma once

namespace tessor::ftp::texts {

// Dispatch and session
inline constexpr char kCommandNotUnderstood[] = "'%s': command not understood.";
// The filled argument sits inside literal double quotes; kSmntText is this same text already
// filled with "SMNT".
inline constexpr char kNotImplemented[] = "\"%s\" Command not implemented.";
inline constexpr char kNotLoggedIn[] = "Not logged in.";
inline constexpr char kUnknownCommandHelp[] = "Unknown command %s.";
// The argument comes first, so the filled text begins with it, e.g. "NOOP" gives "NOOP Command
// successful.".
inline constexpr char kCommandSuccessful[] = "%s Command successful.";
inline constexpr char kNoted[] = "Noted.";
inline constexpr char kGoodbye[] = "Goodbye.";
inline constexpr char kUserOkNeedPass[] = "User name okay, need password.";
inline constexpr char kAnonUserOk[] = "Anonymous login OK, send e-mail as password.";
inline constexpr char kNeedAccount[] = "Need account for login.";
inline constexpr char kLoginWithUserFirst[] = "Login with USER first.";
inline constexpr char kUserLoggedIn[] = "User logged in, proceed.";
inline constexpr char kAnonUserLoggedIn[] = "Anonymous user logged in, proceed.";
inline constexpr char kServiceNotAvailable[] = "Service not available, closing control connection.";
inline constexpr char kServiceReadyForNewUser[] = "Service ready for new user.";
// ClassText also returns this as the fill text for any 5xx reply that has no text of its own.
inline constexpr char kUnknownInternalError[] = "Unknown Internal Error";
inline constexpr char kTooManyConnections[] = "Too many connections. Try again later.";
inline constexpr char kInvalidSiteCommand[] = "Invalid SITE command.";
// InvalidCode in reply.cpp fills this to form the std::invalid_argument message for a code outside
// 100..999.
inline constexpr char kReplyCodeNotValid[] = "Reply Code is not valid: %s";
inline constexpr char kLineTooLong[] = "Command line too long.";
inline constexpr char kSmntText[] = "\"SMNT\" Command not implemented.";

// HELP, FEAT, OPTS, STAT, SITE
inline constexpr char kHelpHeader[] = "The following commands are recognized (* => unimplemented, + => extension).";
inline constexpr char kSiteHelpHeader[] = "The following SITE commands are supported:";
inline constexpr char kFeatHeader[] = "Extensions supported:";
inline constexpr char kFeatFooter[] = "End of extentions.";
inline constexpr char kEndOfStatus[] = "End of Status";
inline constexpr char kOptionNotRecognized[] = "Option not recognized.";
inline constexpr char kInvalidOptions[] = "Invalid %s options";
inline constexpr char kPermissionDenied[] = "Permission denied.";
inline constexpr char kChmodSuccessful[] = "CHMOD command successful.";
// %.3d prints at least three digits, zero-padded: 18 gives "Current UMASK is 018" and 755 stays
// "755".
inline constexpr char kCurrentUmask[] = "Current UMASK is %.3d";
// Takes two integers in order, the value now set and then the previous one, each padded like
// kCurrentUmask; 22 and 18 give "UMASK set to 022 (was 018)".
inline constexpr char kUmaskSet[] = "UMASK set to %.3d (was %.3d)";
inline constexpr char kSiteAttrib[] = "site attrib";
// Begins with a space, and its %s takes the count already turned into text, not a number.
inline constexpr char kAttribDone[] = " done, total %s attributes changed.";
// Also begins with a space and takes no argument.
inline constexpr char kAttribFailed[] = " failed, invalid attribute.";
inline constexpr char kDateTimeChanged[] = "Date/time changed okay.";
inline constexpr char kMsdosDirStyle[] = "MSDOS-like directory output is %s";
inline constexpr char kSystUnix[] = "UNIX Type: L8";
inline constexpr char kSystWindows[] = "Windows_NT";
// FactUtc in list_time.cpp throws this as the TFTPError message when LocalToUtc fails, in place of
// the system's error text.
inline constexpr char kTimeZoneFailed[] = "Failed attempting to retrieve time zone information.";
// A zero or positive value needs the explicit '+': 120 gives "UTC+120" and 0 gives "UTC+0".
inline constexpr char kZoneEast[] = "UTC+%d";        // SITE ZONE, offset 0 or more minutes
// The number prints its own minus sign: -300 gives "UTC-300".
inline constexpr char kZoneWest[] = "UTC%d";         // SITE ZONE, negative offset (the sign is the number's)
// Ends with a space, so the selected facts can be appended directly.
inline constexpr char kMlstOpts[] = "MLST OPTS ";    // OPTS MLST, followed by the selected facts
// Every attribute text starts with " : +" followed by the attribute's name.
inline constexpr char kAttribReadOnly[] = " : +FILE_ATTRIBUTE_READONLY";
inline constexpr char kAttribArchive[] = " : +FILE_ATTRIBUTE_ARCHIVE";
inline constexpr char kAttribSystem[] = " : +FILE_ATTRIBUTE_SYSTEM";
inline constexpr char kAttribHidden[] = " : +FILE_ATTRIBUTE_HIDDEN";
inline constexpr char kAttribNormal[] = " : +FILE_ATTRIBUTE_NORMAL";

// Data channel
inline constexpr char kNotAllowedAfterEpsvAll[] = "%s not allowed after EPSV ALL";
inline constexpr char kPortDisabled[] = "PORT/EPRT Command disabled.";
inline constexpr char kPortReservedRange[] = "PORT/EPRT Command disabled for reserved port range (1-1024).";
inline constexpr char kPortSameIP[] = "Data port can only be used by the same IP address used by the control connection.";
inline constexpr char kPortOutOfRange[] = "Port numbers must be 0 to 255 each.";
// The argument goes inside single quotes: "abc" gives "'abc' is not a valid integer value.".
inline constexpr char kNotAnInteger[] = "'%s' is not a valid integer value.";
// One %s, placed at the end after "to".
inline constexpr char kErrorInParameters[] = "Error in parameters to %s";
inline constexpr char kProtocolNotSupported1[] = "Network protocol not supported, use (1)";
inline constexpr char kProtocolNotSupported12[] = "Network protocol not supported, use (1,2)";
inline constexpr char kProtocolMismatch1[] = "Network protocol mismatch, use (1)";
inline constexpr char kProtocolMismatch2[] = "Network protocol mismatch, use (2)";
inline constexpr char kPlainProtocolNotSupported1[] = "Protocol not supported, use (1)";
inline constexpr char kPlainProtocolNotSupported2[] = "Protocol not supported, use (2)";
inline constexpr char kInvalidPortNumber[] = "Invalid port number";
inline constexpr char kInvalidIPAddress[] = "Invalid IP Address";
// The filled %s sits inside the parentheses, and the text ends with a period.
inline constexpr char kEnteringPassive[] = "Entering Passive Mode (%s).";
// Unlike kEnteringPassive, this text has no period after the parentheses.
inline constexpr char kEnteringExtPassive[] = "Entering Extended Passive Mode (%s)";
// Begins with a space and takes no argument.
inline constexpr char kEpsvAllSent[] = " EPSV ALL sent, now only accepting EPSV connections";
inline constexpr char kCouldNotBind[] = "Could not bind socket. Address and port are already in use.";
// Two integers, lower bound then upper: 5000 and 5100 give "(5000 - 5100)".
inline constexpr char kCannotBindRange[] = "Can not bind in port range (%d - %d)";
inline constexpr char kInvalidPortRange[] = "Invalid Port Range (%d - %d)";
inline constexpr char kCannotBeNegative[] = "Property can not be a negative number.";
inline constexpr char kMinMustBeLess[] = "PASVBoundPortMin must be less than PASVBoundPortMax.";
inline constexpr char kMaxMustBeGreater[] = "PASVBoundPortMax must be greater than PASVBoundPortMax.";

// Transfers
inline constexpr char kFileStatusOk[] = "File status okay; about to open data connection.";
// The filled %s follows "FILE: " directly.
inline constexpr char kStouFile[] = "FILE: %s";
inline constexpr char kClosingDataConnection[] = "Closing data connection.";
inline constexpr char kDataConnectionClosedAbnormally[] = "Data connection closed abnormally.";
inline constexpr char kCantOpenDataConnection[] = "Can't open data connection.";
inline constexpr char kLocalError[] = "Requested action aborted: local error in processing.";
inline constexpr char kTypeSet[] = "Type set to %s.";
inline constexpr char kStructureSet[] = "Structure set to %s.";
inline constexpr char kModeSet[] = "Mode set to %s.";
inline constexpr char kUnimplementedMode[] = "Unimplemented mode.";
inline constexpr char kPendingFurtherInfo[] = "Requested file action pending further information.";
inline constexpr char kNotImplementedForParam[] = "Command not implemented for that parameter.";
inline constexpr char kModeZEngine[] = "MODE Z ENGINE set to ZLIB.";
// Takes one integer, e.g. 6 gives "MODE Z LEVEL set to 6.".
inline constexpr char kModeZLevel[] = "MODE Z LEVEL set to %d.";
inline constexpr char kModeZMethod[] = "MODE Z METHOD set to %d.";
inline constexpr char kRestartBeyondTarget[] = "Restart position is beyond the end of the existing file.";

// Listings
inline constexpr char kOpeningAsciiLs[] = "Opening ASCII mode data connection for /bin/ls.";
inline constexpr char kOpeningAsciiFileList[] = "Opening ASCII mode data connection for file list.";
inline constexpr char kNoListDirectoryEvent[] = "No OnListDirectory event found!";

// Paths and files
inline constexpr char kWorkingDirectory[] = "\"%s\" is working directory.";
inline constexpr char kFileActionOk[] = "Requested file action okay, completed.";
inline constexpr char kFileActionNotTaken[] = "Requested file action not taken.";
inline constexpr char kPathTooLong[] = "Path too long.";

// Checksums
inline constexpr char kFileOperationSuccessful[] = "File Operation Successful";

// Texts the service module puts into its replies
inline constexpr char kServiceReady[] = "          TESSOR FTP Server ready.";   // greeting, third of five lines
// Ends with a comma and a space, so the user name follows directly.
inline constexpr char kWelcomeUser[] = "        Welcome to TESSOR FTP, ";       // + user name + "!"
// Has no leading spaces, unlike the two texts above.
inline constexpr char kGoodbyeUser[] = "Goodbye, ";                              // + user name + "!"

}  // namespace tessor::ftp::texts
