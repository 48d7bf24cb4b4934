// The configurator's narrow view of the service manager: open the manager and
// the service "TessorFTP" together, then query, start, stop, continue or send
// a user-defined code. The windows use only this, so tests can hand them a
// scripted stand-in instead of the real manager.
#pragma once
#include <cstdint>
#include <memory>

#include "platform/service_manager.h"

class QWidget;

namespace tessor::conf {

using platform::TServiceState;

// Both handles of one step; closed when the object goes.
class TServiceSession {
public:
    virtual ~TServiceSession() = default;
    virtual bool QueryStatus(TServiceState& state) = 0;
    virtual bool Start() = 0;
    virtual bool Stop() = 0;
    virtual bool Continue() = 0;
    virtual bool Control(uint32_t code) = 0;   // user-defined 128..255
};

enum class TOpenResult { Opened, ManagerFailed, ServiceFailed };

class TServiceControl {
public:
    virtual ~TServiceControl() = default;
    // Opens the manager, then the service; result says which step failed.
    virtual std::unique_ptr<TServiceSession> Open(TOpenResult& result) = 0;
};

// The real thing, over platform/service_manager.h.
class TPlatformServiceControl final : public TServiceControl {
public:
    std::unique_ptr<TServiceSession> Open(TOpenResult& result) override;
};

// Opens a session for one step of a window; when that fails, tells the user
// which step failed (a message box over parent) and returns null.
std::unique_ptr<TServiceSession> OpenSessionOrTell(TServiceControl& control, QWidget* parent);

// Control codes understood by the service.
inline constexpr uint32_t kCodeReload = 135;
inline constexpr uint32_t kCodeConnections = 136;
inline constexpr uint32_t kCodeKick = 137;

}  // namespace tessor::conf
