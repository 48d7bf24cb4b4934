// How the main window shows each state the service manager reports: the
// text of lbState, the glyphs of sbControl and imState, and which buttons
// are enabled.
#pragma once
#include "platform/service_manager.h"

namespace tessor::conf {

inline constexpr int kNoGlyph = -1;

struct TStateView {
    const char* Text;        // lbState
    int ControlGlyph;        // sbControl: the action it offers, or kNoGlyph
    int StateGlyph;          // imState: the state itself, or kNoGlyph
    bool ControlEnabled;     // sbControl
    bool ConnectsEnabled;    // btConnects
};

TStateView StateView(platform::TServiceState state);

}  // namespace tessor::conf
