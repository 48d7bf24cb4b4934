/*
 * Maps each state the service manager reports to one TStateView. A settled state offers the
 * opposite action on sbControl: run when stopped or paused, stop when running. Every pending state
 * disables both buttons and shows no glyph until a later query.
 */
#include "configurator/state_view.h"

#include "configurator/image_list.h"
#include "configurator/texts.h"

namespace tessor::conf {

TStateView StateView(platform::TServiceState state) {
    using S = platform::TServiceState;
    switch (state) {
        case S::Stopped: return {txt::kStateStopped, kGlyphRun, kGlyphStop, true, false};
        case S::StartPending: return {txt::kStateStartPending, kNoGlyph, kNoGlyph, false, false};
        case S::StopPending: return {txt::kStateStopPending, kNoGlyph, kNoGlyph, false, false};
        // Running is the only state that enables btConnects.
        case S::Running: return {txt::kStateRunning, kGlyphStop, kGlyphRun, true, true};
        case S::ContinuePending: return {txt::kStateContinuePending, kNoGlyph, kNoGlyph, false, false};
        case S::PausePending: return {txt::kStatePausePending, kNoGlyph, kNoGlyph, false, false};
        case S::Paused: return {txt::kStatePaused, kGlyphRun, kGlyphStop, true, false};
    }
    // A state this build does not know is shown like a pending one: nothing to press.
    return {txt::kStateUnknown, kNoGlyph, kNoGlyph, false, false};
}

}  // namespace tessor::conf
