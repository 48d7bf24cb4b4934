/*
 * A 5 ms timer polls for the active modal window. Each new visible window is recorded and answered
 * by the next step, which is queued as an event of its own. When no steps remain, the window is
 * rejected and recorded as unexpected. Press and Click build steps that fall back to rejecting a
 * dialog when the wanted button is missing.
 */
#include "modal_script.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>

namespace tessor::conf::test {

TModalScript::TModalScript(QList<TStep> steps) : steps_(std::move(steps)) {
    connect(&timer_, &QTimer::timeout, this, [this] { Poll(); });
    // The timer keeps firing inside the nested event loop of a modal window, which is what lets
    // Poll see that window while the handler waits.
    timer_.start(5);
}

int TModalScript::Unexpected() const {
    int count = 0;
    for (const TSeenWindow& seen : Seen) count += seen.Unexpected ? 1 : 0;
    return count;
}

void TModalScript::Poll() {
    QWidget* window = QApplication::activeModalWidget();
    // last_ keeps one window from being answered again on later ticks while it stays open. As a
    // QPointer it becomes null once that window is deleted.
    if (!window || window == last_ || !window->isVisible()) return;
    last_ = window;
    TSeenWindow seen;
    seen.Title = window->windowTitle();
    if (auto* box = qobject_cast<QMessageBox*>(window)) seen.Text = box->text();
    if (steps_.isEmpty()) {
        seen.Unexpected = true;
        Seen.append(seen);
        // A window that is not a QDialog is only recorded, not closed.
        if (auto* dialog = qobject_cast<QDialog*>(window)) dialog->reject();
        return;
    }
    Seen.append(seen);
    // The step runs as an event of its own: a step that opens the next modal
    // window waits inside it, and this timer must stay free to see that window.
    QMetaObject::invokeMethod(this, [step = steps_.takeFirst(), target = QPointer<QWidget>(window)] {
        if (target) step(target);
    }, Qt::QueuedConnection);
}

TModalScript::TStep TModalScript::Press(QMessageBox::StandardButton button) {
    return [button](QWidget* window) {
        auto* box = qobject_cast<QMessageBox*>(window);
        // With no such button the dialog is rejected, so the test goes on instead of waiting.
        if (box && box->button(button)) box->button(button)->click();
        else if (auto* dialog = qobject_cast<QDialog*>(window)) dialog->reject();
    };
}

TModalScript::TStep TModalScript::Click(const char* buttonName) {
    return [buttonName](QWidget* window) {
        // The button is found by object name among all descendants of the window.
        if (auto* button = window->findChild<QAbstractButton*>(QString::fromLatin1(buttonName))) {
            button->click();
        } else if (auto* dialog = qobject_cast<QDialog*>(window)) {
            dialog->reject();
        }
    };
}

}  // namespace tessor::conf::test
