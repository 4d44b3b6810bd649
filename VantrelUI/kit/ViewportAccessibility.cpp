#include "VantrelUI/kit/ViewportAccessibility.hpp"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QAccessibleWidget>

namespace orra {
namespace {

QAbstractScrollArea* areaOf(QWidget* viewport) {
    auto* area = qobject_cast<QAbstractScrollArea*>(viewport->parentWidget());
    return area && area->viewport() == viewport ? area : nullptr;
}

// The viewport as Qt presents a plain widget, with its scroll area's name and
// description unless it was given its own.
class ViewportAccessible : public QAccessibleWidget {
public:
    explicit ViewportAccessible(QWidget* viewport) : QAccessibleWidget(viewport, QAccessible::Client) {}

    QString text(QAccessible::Text kind) const override {
        QString own = QAccessibleWidget::text(kind);
        if (!own.isEmpty() || (kind != QAccessible::Name && kind != QAccessible::Description)) return own;
        QAbstractScrollArea* area = areaOf(widget());
        QAccessibleInterface* holder = area ? QAccessible::queryAccessibleInterface(area) : nullptr;
        return holder ? holder->text(kind) : own;
    }
};

// Asked at the plain widget's turn: Qt looks for an interface class by class
// from the most derived, so a viewport whose own class has one keeps it.
QAccessibleInterface* viewportFactory(const QString& className, QObject* object) {
    if (className != QLatin1String("QWidget") || !object || !object->isWidgetType()) return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    return areaOf(widget) ? new ViewportAccessible(widget) : nullptr;
}

} // namespace

void installViewportAccessibility() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    QAccessible::installFactory(&viewportFactory);
}

} // namespace orra
