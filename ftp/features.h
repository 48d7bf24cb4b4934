// What FEAT announces and what OPTS MLST selects: both follow the engine's
// hooks and settings, so a host with other hooks gets a list that fits it.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "ftp/server_context.h"

namespace tessor::ftp {

class TFTPServer;

// Whether listings may take the Unix switches "a" and "T" (for LIST, STAT and
// the feature lines naming them).
bool UnixSwitchesAllowed(const TFTPServer& server, bool msdosDirStyle);

// The MLST facts this engine offers: size, type and modify always, the others
// when the engine's MLSDFacts enables them.
TMlstFacts AvailableMlstFacts(const TFTPServer& server);

// "MLST " and, for every available fact, its name and "*;" when `selected`
// holds it or ";" when not.
std::string MlstFeatureLine(const TFTPServer& server, TMlstFacts selected);

// The lines of the FEAT reply, "Extensions supported:" first and
// "End of extentions." last.
std::vector<std::string> FeatureLines(const TFTPServer& server, TMlstFacts selected, bool msdosDirStyle);

// OPTS MLST: the facts named by `options` ("type;size;..."), each honoured
// only when available; nullopt when the text contains a blank.
std::optional<TMlstFacts> ParseMlstOptions(const TFTPServer& server, const std::string& options);
// The 200 text confirming a selection: "MLST OPTS size;type;..." (trimmed).
std::string MlstOptsText(TMlstFacts selected);

}  // namespace tessor::ftp
