#pragma once

// What the field studio's screens share: fields bound to the state (the kit's
// growing text field and switch among them) that never overwrite the one being
// edited, the page column, a rounded box, and FieldScreen, a screen that is
// laid out again only when its shape changes and otherwise brings its fields
// up to date.

#include "VantrelUI/kit/GrowingTextField.hpp"
#include "VantrelUI/kit/KitText.hpp"
#include "VantrelUI/kit/OrraSwitch.hpp"
#include "VantrelUI/kit/StudioColor.hpp"

#include <QHash>
#include <QPoint>
#include <QPlainTextEdit>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace orra {
class OrraStudioState;
}

namespace orra::field {

std::string str(const QString& text);

using TextWrite = std::function<void(const std::string&)>;

// A single-line field with a placeholder, named for focus keeping; every
// keystroke calls write.
QLineEdit* lineField(const QString& placeholder, const QString& name, TextWrite write);

GrowingTextField* textField(const QString& placeholder, const QString& name, int minLines, int maxLines, TextWrite write);

// A switch with its label; every change calls write.
OrraSwitch* switchField(const QString& label, const QString& name, std::function<void(bool)> write);

// The state's value into a field, unless the field already shows it or the
// user is typing in it (a typed trailing comma stays).
void showText(QLineEdit* field, const std::string& text);
void showText(QPlainTextEdit* field, const std::string& text);
void showFlag(OrraSwitch* field, bool value);

// A rounded rectangle in a colour behind its children.
class RoundedBox : public QWidget {
public:
    RoundedBox(StudioColor fill, int radius, QWidget* parent = nullptr);
    void setFill(StudioColor fill);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    StudioColor fill_;
    int radius_;
};

// A vertical scroll area filling owner; its column is at most maxWidth wide
// (leading within that width), the block centred, `margin` on every side. A
// screen reader names the page `name`: the screen's title, which the studio
// shows above it.
QVBoxLayout* makePage(QWidget* owner, const QString& name, int maxWidth, int margin, int spacing);

// The empty state of the case-scoped screens.
QWidget* selectCaseEmptyState(QWidget* extra = nullptr);

// A screen over the state's field workspace: build() lays it out whenever
// shape() changes, keeping the focused field (by object name) and its cursor,
// and the scroll position;
// otherwise refreshValues() brings the values up to date, finding its fields
// through named() (an index made once per layout, not a search of the tree on
// every keystroke).
class FieldScreen : public QWidget {
public:
    explicit FieldScreen(OrraStudioState& state, QWidget* parent = nullptr);

protected:
    // Call once from the constructor of the concrete screen.
    void start();
    virtual std::string shape() const = 0;
    virtual void build(QVBoxLayout* layout) = 0;
    virtual void refreshValues() {}
    // The laid-out widget with that object name, if it is a T.
    template <typename T> T* named(const QString& name) const { return dynamic_cast<T*>(named_.value(name).data()); }
    // Puts the keyboard on the laid-out widget of that name: what an add
    // made, so the user goes on where the new record is, not at the window's top.
    void focusNamed(const QString& name) const;
    OrraStudioState& state_;

private:
    void refresh();
    // Puts the scroll areas of a new layout where those of the old one were.
    void restoreScrolling(const std::vector<QPoint>& scrolled);
    QWidget* body_ = nullptr;
    QHash<QString, QPointer<QWidget>> named_;
    std::string builtShape_;
    bool built_ = false;
};

} // namespace orra::field
