#pragma once

// Small controls shared by the qualitative screens: the code chip, a segmented
// picker, a card's body, and a line field in the text fields' look.

#include "VantrelUI/kit/StudioColor.hpp"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orra {
class GrowingTextField;
class OrraStudioState;
class StudioButton;
}

namespace orra::qual {

// A code's name on a capsule: indigo with white text when the code is applied,
// the page colour with the primary text otherwise. Clicking it does not change
// its look by itself; the screen sets `applied` from the state.
class CodeChip : public QAbstractButton {
public:
    explicit CodeChip(const QString& name, QWidget* parent = nullptr);

    bool isApplied() const { return applied_; }
    void setApplied(bool applied);
    void setName(const QString& name);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // The fill and text colours as drawn now.
    QColor fillColour() const;
    QColor labelColour() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    // Checked follows `applied` only: a click never toggles it.
    void nextCheckState() override {}

private:
    bool applied_ = false;
};

// One control of exclusive segments; segmentClicked(index) only on a user's click.
class SegmentedPicker : public QWidget {
    Q_OBJECT

public:
    explicit SegmentedPicker(const QStringList& labels, QWidget* parent = nullptr);

    int currentIndex() const;
    void setCurrentIndex(int index);
    QAbstractButton* segment(int index) const;

signals:
    void segmentClicked(int index);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QButtonGroup* group_ = nullptr;
    std::vector<QAbstractButton*> segments_;
};

// The body of a card: an expanding widget with a column of the given spacing
// and no margins, handed back through `column`.
QWidget* makeCardContent(QVBoxLayout*& column, int spacing);

// The one line field in a font, in the text fields' look.
QLineEdit* makeTextField(const QString& placeholder, const QFont& font, QWidget* parent = nullptr);

// A card that adds an entry (a code, a theme): a name field, a growing text
// field and a prominent add button, with their placeholders, object names,
// the text field's line range and the card's title and subtitle. The button
// works as every add button does (bindAddButton); it hands `add` the name and
// the text as typed and empties both fields.
struct AddCardText {
    QString title, subtitle;
    QString namePlaceholder, nameObjectName;
    QString textPlaceholder, textObjectName;
    int textMinimumLines = 2, textMaximumLines = 4;
    QString buttonTitle;
    // The records whose names the card refuses ("code": the codebook's), and
    // whether another has the name typed.
    QString nameKind;
    std::function<bool(const QString& name)> nameTaken;
};
struct AddCard {
    QWidget* card = nullptr;
    QLineEdit* name = nullptr;
    GrowingTextField* text = nullptr;
    StudioButton* add = nullptr;
};
AddCard makeAddCard(OrraStudioState& state, const AddCardText& text,
                    std::function<void(const std::string& name, const std::string& text)> add, QWidget* parent);

// Whether some text variable has an answer to read and code: absent while
// the answers of a large table are read on a worker (`ready` is then called
// once they are kept; ask again).
std::optional<bool> hasAnswersToCode(OrraStudioState& state, std::function<void()> ready = {});
// Shows the coding screen. The convergent design codes in a step of its own
// ("Theme by Group"); the others have none, so there the coding screen is
// shown with the active step kept.
void openCoding(OrraStudioState& state);
// "Code the answers": the way into coding from a qualitative screen, shown
// only while there are answers to code; it follows the dataset and its roles.
StudioButton* makeCodeTheAnswersButton(OrraStudioState& state, QWidget* parent);

} // namespace orra::qual
