#include "configurator/hint_tracker.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QVariant>
#include <QWidget>

namespace tessor::conf {
namespace {
constexpr char kHintProperty[] = "hint";
}

THintTracker::THintTracker(THandler handler, QObject* parent)
    : QObject(parent), handler_(std::move(handler)) {}

void THintTracker::Attach(QWidget* control, const QString& hint) {
    control->setProperty(kHintProperty, hint);
    control->setMouseTracking(true);
    control->installEventFilter(this);
    // A list's mouse moves arrive at its viewport, not at the list itself.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(control)) {
        area->viewport()->setMouseTracking(true);
        area->viewport()->installEventFilter(this);
    }
}

QString THintTracker::HintOf(const QWidget* control) {
    return control ? control->property(kHintProperty).toString() : QString();
}

bool THintTracker::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseMove) {
        // The viewport has no hint of its own: report the control that owns it.
        auto* widget = qobject_cast<QWidget*>(watched);
        while (widget && !widget->property(kHintProperty).isValid()) widget = widget->parentWidget();
        if (widget && handler_) handler_(widget);
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace tessor::conf
