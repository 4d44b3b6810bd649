#include "VantrelUI/kit/TextFieldLook.hpp"

#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOption>

namespace orra {

namespace {

constexpr QMargins padding{6, 3, 6, 3};
constexpr int border = 1;
constexpr qreal radius = 6;

QColor fieldColour(const char* hex) { return QColor(QLatin1String(hex)); }

bool isField(const QWidget* widget) {
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QPlainTextEdit*>(widget);
}

// The field's own box: the border and the padding inside it.
QRect contentsOf(const QRect& outer) {
    return outer.adjusted(border + padding.left(), border + padding.top(), -border - padding.right(),
                          -border - padding.bottom());
}

class TextFieldStyle : public QProxyStyle {
public:
    explicit TextFieldStyle(const QString& base) : QProxyStyle(base) {}

    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
        if (metric == PM_DefaultFrameWidth && isField(widget)) return border;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

    QRect subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const override {
        if (isField(widget) && (element == SE_LineEditContents || element == SE_ShapedFrameContents ||
                                element == SE_FrameContents))
            return contentsOf(option->rect);
        return QProxyStyle::subElementRect(element, option, widget);
    }

    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override {
        if (type == CT_LineEdit && isField(widget))
            return size + QSize(2 * border + padding.left() + padding.right(),
                                2 * border + padding.top() + padding.bottom());
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    }

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        if ((element == PE_PanelLineEdit || element == PE_FrameLineEdit) && isField(widget)) {
            if (element == PE_PanelLineEdit) paintBox(option, painter);
            return;
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        if (element == CE_ShapedFrame && isField(widget)) {
            paintBox(option, painter);
            return;
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }

private:
    static void paintBox(const QStyleOption* option, QPainter* painter) {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const bool focused = option->state & State_HasFocus;
        painter->setPen(QPen(fieldColour(focused ? "#9B98F9" : "#D2D4DA"), border));
        painter->setBrush(QColor(Qt::white));
        const qreal inset = border / 2.0;
        painter->drawRoundedRect(QRectF(option->rect).adjusted(inset, inset, -inset, -inset), radius - inset,
                                 radius - inset);
        painter->restore();
    }
};

QStyle* textFieldStyle() {
    // One for all fields, over the application's style; it goes with the application.
    static QPointer<QStyle> style;
    if (!style) {
        style = new TextFieldStyle(QApplication::style()->name());
        style->setParent(qApp);
    }
    return style;
}

} // namespace

void styleTextField(QWidget* field) {
    if (!isField(field)) return;
    QPalette palette = field->palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Base, Qt::white);
        palette.setColor(group, QPalette::Window, Qt::white);
        palette.setColor(group, QPalette::Text, fieldColour("#1D1D1F"));
        palette.setColor(group, QPalette::WindowText, fieldColour("#1D1D1F"));
        QColor placeholder = fieldColour("#1D1D1F");
        placeholder.setAlpha(128);
        palette.setColor(group, QPalette::PlaceholderText, placeholder);
        palette.setColor(group, QPalette::Highlight, fieldColour("#5954F6"));
        palette.setColor(group, QPalette::HighlightedText, Qt::white);
    }
    field->setPalette(palette);
    field->setStyle(textFieldStyle());
}

} // namespace orra
