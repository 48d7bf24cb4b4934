/*
 * Opens the service through the platform's service manager and keeps both handles in a session
 * whose calls all forward to the service handle. Open reports through its out parameter which step
 * failed. OpenSessionOrTell turns either failure into a message box. Both handles live as long as
 * the session, so callers scope the session to close them.
 */
#include "configurator/service_control.h"

#include "configurator/message_box.h"
#include "configurator/texts.h"
#include "configurator/widget_util.h"

namespace tessor::conf {
namespace {

class TPlatformSession final : public TServiceSession {
public:
    TPlatformSession(std::unique_ptr<platform::TServiceManager> manager,
                     std::unique_ptr<platform::TServiceHandle> service)
        : manager_(std::move(manager)), service_(std::move(service)) {}
    bool QueryStatus(TServiceState& state) override { return service_->QueryStatus(state); }
    bool Start() override { return service_->Start(); }
    bool Stop() override { return service_->Stop(); }
    bool Continue() override { return service_->Continue(); }
    bool Control(uint32_t code) override { return service_->Control(code); }

private:
    // Declared first so the service handle is released before its manager.
    std::unique_ptr<platform::TServiceManager> manager_;
    std::unique_ptr<platform::TServiceHandle> service_;
};

}  // namespace

// Sets result on every path: ManagerFailed or ServiceFailed with a null session, otherwise Opened
// with a session that owns both handles.
std::unique_ptr<TServiceSession> TPlatformServiceControl::Open(TOpenResult& result) {
    auto manager = platform::TServiceManager::Open();
    if (!manager) {
        result = TOpenResult::ManagerFailed;
        return nullptr;
    }
    auto service = manager->OpenService(txt::kServiceName);
    if (!service) {
        result = TOpenResult::ServiceFailed;
        return nullptr;
    }
    result = TOpenResult::Opened;
    return std::make_unique<TPlatformSession>(std::move(manager), std::move(service));
}

// Shows the manager message when the manager could not be opened, and the service message for any
// other null session. It returns the session as it is, so callers only need to test it for null.
std::unique_ptr<TServiceSession> OpenSessionOrTell(TServiceControl& control, QWidget* parent) {
    TOpenResult opened;
    auto session = control.Open(opened);
    if (opened == TOpenResult::ManagerFailed) {
        ShowMessage(parent, U8(txt::kManagerFailed));
    } else if (!session) {
        ShowMessage(parent, U8(txt::kServiceOpenFailed));
    }
    return session;
}

}  // namespace tessor::conf
