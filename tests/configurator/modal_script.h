// Answers the modal windows a handler opens, one step per window, while the
// handler runs. Every window seen is recorded (title and text); a window
// that appears when no step is left is closed and recorded as unexpected, so
// a test fails instead of hanging.
#pragma once
#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>

namespace tessor::conf::test {

struct TSeenWindow {
    QString Title;
    QString Text;   // a message box's text; empty for other windows
    bool Unexpected = false;
};

class TModalScript : public QObject {
public:
    using TStep = std::function<void(QWidget* window)>;
    explicit TModalScript(QList<TStep> steps);

    QList<TSeenWindow> Seen;
    int Unexpected() const;

    // Step helpers
    static TStep Press(QMessageBox::StandardButton button);
    static TStep Click(const char* buttonName);   // a button of a dialog, by object name

private:
    void Poll();
    QList<TStep> steps_;
    QPointer<QWidget> last_;
    QTimer timer_;
};

}  // namespace tessor::conf::test
