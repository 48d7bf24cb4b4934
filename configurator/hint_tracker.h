// Shows the hint of the control under the mouse: every attached control
// reports its mouse moves to one handler (the main window's
// OnComponentMouseMove). The hint is the control's "hint" property.
#pragma once
#include <QObject>
#include <QString>
#include <functional>

class QWidget;

namespace tessor::conf {

class THintTracker : public QObject {
    Q_OBJECT
public:
    using THandler = std::function<void(QWidget* sender)>;
    explicit THintTracker(THandler handler, QObject* parent = nullptr);

    // Gives the control its hint and sends its mouse moves to the handler.
    void Attach(QWidget* control, const QString& hint);
    static QString HintOf(const QWidget* control);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    THandler handler_;
};

}  // namespace tessor::conf
