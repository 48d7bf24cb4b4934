// TFTPSecurityOptions: the engine's security settings; each session keeps a copy.
#pragma once
#include <cstdint>

namespace tessor::ftp {

struct TFTPSecurityOptions {
    uint32_t PasswordAttempts = 3;       // refused passwords that close the connection; 0: no limit
    uint32_t InvalidPassDelay = 3000;    // ms pause after a refused anonymous password
    bool RequirePASVFromSameIP = true;
    bool RequirePORTFromSameIP = true;
    bool NoReservedRangePORT = true;
    bool BlockAllPORTTransfers = false;
    bool DisableSYSTCommand = false;
    bool DisableSTATCommand = false;
    bool PermitCCC = false;
};

}  // namespace tessor::ftp
