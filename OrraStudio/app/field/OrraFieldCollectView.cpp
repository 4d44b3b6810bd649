/*
 * Builds the Collect screen, where the answers to every qualitative prompt and quantitative
 * instrument item are entered for the active case. content lays out the case metadata, three
 * progress chips, one response block per prompt and one card per item from quantItemCard, all
 * without values. refreshValues then fills each control from the active case using object names
 * derived from the prompt or item id, such as "response:<id>" or "rating:<id>:value". Answers are
 * written through the state's updateFieldOpenResponse and updateFieldRating. shape records which
 * items currently show a linked explanation, the one part of the layout that depends on a rating's
 * value.
 */
#include "OrraStudio/app/field/OrraFieldCollectView.hpp"

#include "OrraStudio/app/PickerSync.hpp"
#include "OrraStudio/state/OrraStudioState.hpp"

#include "VantrelCore/support/NumberParsing.hpp"
#include "VantrelCore/support/Text.hpp"
#include "VantrelUI/kit/KitText.hpp"
#include "VantrelUI/kit/StudioButtons.hpp"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace orra {

using namespace field;

namespace {

// Looks up the case's rating for an item id through findEntry; returns null while the item has no
// rating.
const OrraFieldRating* ratingOf(const OrraFieldCase& c, const std::string& id) { return findEntry(c.ratings, id); }

// The linked explanation shows once the item asks for one and has a value.
bool showsFollow(const OrraFieldInstrumentItem& item, const OrraFieldCase& c) {
    // A linked item rated "4" shows the explanation box; the same item unanswered, or with an
    // empty value, does not.
    const OrraFieldRating* rating = ratingOf(c, item.id);
    return item.isLinked() && rating && !rating->value.empty();
}

// A numeric item's value the analysis cannot read as a number: not blank and
// not a number by the import's one rule (the whole column then becomes text).
bool isNotANumber(const OrraFieldInstrumentItem& item, const std::string& value) {
    // On a numeric item, "abc" is flagged, while "  " is not because it trims to blank. A value on
    // a likert or choice item is never flagged.
    return item.type == "numeric" && !vantrel::text::trimmedView(value).empty() && !vantrel::parseNumber(value);
}

// A round Likert button: the indigo circle with white text when selected.
class LikertButton : public QPushButton {
public:
    // The button is a fixed 32 by 32 and checkable, so its checked state drives the filled look
    // that paintEvent draws.
    LikertButton(const QString& text, QWidget* parent = nullptr) : QPushButton(text, parent) {
        setFixedSize(32, 32);
        setCheckable(true);
        setFont(kitFont(13, QFont::DemiBold));
        setCursor(Qt::PointingHandCursor);
    }

protected:
    // Draws the whole button itself instead of using the style's look: a circle filled indigo when
    // checked or white otherwise, with the number centred.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The circle is inset by half a pixel so the 1-pixel outline falls inside the 32-pixel
        // bounds instead of being clipped at the edges.
        const QRectF circle = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setBrush(isChecked() ? Color::orraStudioIndigo().resolved(*this) : QColor(Qt::white));
        painter.setPen(QPen(Color::studioLine().resolved(*this), 1));
        painter.drawEllipse(circle);
        // The text colour flips with the fill so it stays readable: white on indigo, primary text
        // on white.
        painter.setPen(isChecked() ? QColor(Qt::white) : foreground(TextStyle::primary, false));
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
};

// Returns a rounded background box; callers fetch its QVBoxLayout back with box->layout() to add
// their rows.
QWidget* sectionBox(int spacing) {
    auto* box = new RoundedBox(Color::studioBackground(), 8);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(spacing);
    return box;
}

// Formats a chip value; for example, 3 answered of 5 gives "3/5".
QString progressValue(std::int64_t answered, std::int64_t total) {
    return qs(std::to_string(answered) + "/" + std::to_string(total));
}

} // namespace

OrraFieldCollectView::OrraFieldCollectView(OrraStudioState& state, QWidget* parent)
    : CaseScopedScreen(state, QStringLiteral("Collect"), parent) {
    start();
}

// A prompt with id "1" and text "Why?" adds "\nq1\tWhy?". A choice item adds
// "\ni<id>\tchoice\t<label>\t<follow>", then one "\t<choice>" per choice, and "\tF" while its
// linked explanation shows for the active case.
std::string OrraFieldCollectView::shape() const {
    const OrraFieldWorkspace& w = state_.fieldWorkspaceStorage();
    std::string shape = CaseScopedScreen::shape();
    const auto active = w.activeCase();
    for (const auto& prompt : w.prompts) shape += "\nq" + prompt.id + "\t" + prompt.prompt;
    for (const auto& item : w.instrument) {
        shape += "\ni" + item.id + "\t" + item.type + "\t" + item.label + "\t" + item.follow;
        for (const auto& choice : item.choices) shape += "\t" + choice;
        if (active && showsFollow(item, *active)) shape += "\tF";
    }
    return shape;
}

// Builds every section without values; refreshValues supplies the values afterwards by object
// name, so each name here needs a matching lookup there.
QWidget* OrraFieldCollectView::content(const OrraFieldCase& active) {
    const OrraFieldWorkspace& w = state_.fieldWorkspaceStorage();
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(18);

    // Case metadata.
    auto* metadata = new QVBoxLayout;
    metadata->setSpacing(10);
    metadata->addWidget(new KitLabel(QStringLiteral("Case metadata"), kitFont(13, QFont::DemiBold), TextStyle::primary));
    // The participant id field is disabled and its callback ignores input. Its text is set once
    // here and is never refreshed.
    auto* id = lineField(QStringLiteral("Participant ID"), QStringLiteral("collectID"), [](const std::string&) {});
    id->setText(qs(active.id));
    id->setEnabled(false);
    metadata->addWidget(id);
    // The same pointer-to-member helper as on the Cases screen, but it writes through updateCase.
    const auto write = [this](std::string OrraFieldCase::*member) {
        return [this, member](const std::string& text) { updateCase([&](OrraFieldCase& c) { c.*member = text; }); };
    };
    metadata->addWidget(lineField(QStringLiteral("Group / role"), QStringLiteral("collectGroup"), write(&OrraFieldCase::group)));
    metadata->addWidget(lineField(QStringLiteral("Site / location"), QStringLiteral("collectSite"), write(&OrraFieldCase::site)));
    metadata->addWidget(lineField(QStringLiteral("Date"), QStringLiteral("collectDate"), write(&OrraFieldCase::date)));
    column->addLayout(metadata);

    // Progress chips; values filled in by refreshValues.
    auto* progress = new QHBoxLayout;
    progress->setSpacing(16);
    // Each chip's value label gets the object name given here (progressQual, progressQuant,
    // progressLinked). It stays empty until refreshValues writes a count such as "2/4".
    for (const auto& [name, label] : std::vector<std::pair<QString, QString>>{
             {QStringLiteral("progressQual"), QStringLiteral("Qual answered")},
             {QStringLiteral("progressQuant"), QStringLiteral("Quant answered")},
             {QStringLiteral("progressLinked"), QStringLiteral("Linked follow-ups")}}) {
        auto* chip = new RoundedBox(Color::studioBackground(), 8);
        auto* chipColumn = new QVBoxLayout(chip);
        chipColumn->setContentsMargins(4, 8, 4, 8);
        chipColumn->setSpacing(2);
        auto* value = new KitLabel(QString(), kitFont(14, QFont::Bold), TextStyle::primary);
        value->setObjectName(name);
        chipColumn->addWidget(value, 0, Qt::AlignHCenter);
        chipColumn->addWidget(new KitLabel(label, kitFont(10), TextStyle::secondary), 0, Qt::AlignHCenter);
        progress->addWidget(chip, 1);
    }
    column->addLayout(progress);

    // The qualitative section exists only when there are prompts. A prompt with empty text gets a
    // placeholder heading instead of a blank one.
    if (!w.prompts.empty()) {
        auto* qual = new QVBoxLayout;
        qual->setSpacing(10);
        qual->addWidget(new KitLabel(QStringLiteral("Qualitative questions"), kitFont(13, QFont::DemiBold), TextStyle::primary));
        for (const auto& prompt : w.prompts) {
            QWidget* block = sectionBox(6);
            auto* blockColumn = static_cast<QVBoxLayout*>(block->layout());
            const QString question =
                prompt.prompt.empty() ? QStringLiteral("Untitled qualitative question") : qs(prompt.prompt);
            blockColumn->addWidget(new KitLabel(question, kitFont(13, QFont::Medium), TextStyle::primary));
            // The id is copied so the callback holds its own value. Each response field is named
            // "response:<id>", the key refreshValues uses to fill it from the case's open
            // responses.
            const std::string promptID = prompt.id;
            QWidget* response = textField(QStringLiteral("Response"), qs("response:" + promptID), 3, 8,
                                          [this, promptID](const std::string& text) {
                                              state_.updateFieldOpenResponse(promptID, text);
                                          });
            // Describing the field by its question lets a screen reader tell which prompt a
            // "Response" field answers.
            response->setAccessibleDescription(accessibleText(question));
            blockColumn->addWidget(response);
            qual->addWidget(block);
        }
        column->addLayout(qual);
    }

    if (!w.instrument.empty()) {
        auto* quant = new QVBoxLayout;
        quant->setSpacing(10);
        quant->addWidget(new KitLabel(QStringLiteral("Quantitative items"), kitFont(13, QFont::DemiBold), TextStyle::primary));
        for (const auto& item : w.instrument) quant->addWidget(quantItemCard(item, active));
        column->addLayout(quant);
    } else if (w.prompts.empty()) {
        column->addWidget(new KitLabel(QStringLiteral("Build the instrument first — add qualitative and quantitative "
                                                      "questions on the Instrument tab."),
                                       kitFont(13), TextStyle::secondary));
    }
    return box;
}

// Sets only the rating's value; its follow text keeps whatever it had.
void OrraFieldCollectView::setValue(const std::string& itemID, const std::string& value) {
    state_.updateFieldRating(itemID, [&](OrraFieldRating& rating) { rating.value = value; });
}

QWidget* OrraFieldCollectView::quantItemCard(const OrraFieldInstrumentItem& item, const OrraFieldCase& active) {
    QWidget* card = sectionBox(8);
    auto* column = static_cast<QVBoxLayout*>(card->layout());
    // Every answer control is described by its item's text, so a screen
    // reader tells which question a "4" or a "Response" answers.
    const QString question = item.label.empty() ? qs("Untitled " + item.type + " item") : qs(item.label);
    column->addWidget(new KitLabel(question, kitFont(13, QFont::Medium), TextStyle::primary));
    const std::string id = item.id;
    const QString key = qs("rating:" + id);
    // Exactly one kind of answer control is built per item, each named from key. Likert items get
    // five buttons ":1" to ":5", a choice item that has choices gets a ":choice" picker, and
    // anything else gets a ":value" text field.
    if (item.type == "likert") {
        auto* row = new QHBoxLayout;
        row->setSpacing(6);
        for (int n = 1; n <= 5; ++n) {
            auto* button = new LikertButton(QString::number(n));
            button->setObjectName(key + ":" + QString::number(n));
            button->setAccessibleDescription(accessibleText(question));
            // n is captured by value, so each button writes its own number; button 3 writes "3".
            // Which button shows as checked is set by refreshValues from the stored value.
            connect(button, &QPushButton::clicked, this, [this, id, n] { setValue(id, std::to_string(n)); });
            row->addWidget(button);
        }
        row->addStretch();
        column->addLayout(row);
    } else if (item.type == "choice" && !item.choices.empty()) {
        // The picker is created empty; refreshValues fills it with "Select…" plus the item's
        // choices and selects the stored value.
        auto* picker = new QComboBox;
        picker->setObjectName(key + ":choice");
        picker->setAccessibleName(QStringLiteral("Response"));
        picker->setAccessibleDescription(accessibleText(question));
        // The stored value comes from the entry's item data, not its visible text. Choosing
        // "Select…" writes an empty string, because its data is an empty QString.
        connect(picker, &QComboBox::activated, this, [this, id, picker](int index) {
            setValue(id, str(picker->itemData(index).toString()));
        });
        column->addWidget(picker, 0, Qt::AlignLeft);
    } else {
        // A choice item with no choices yet falls into this branch and gets a free text field with
        // the "Choice value" placeholder.
        const QString placeholder = item.type == "numeric"  ? QStringLiteral("Numeric value")
                                    : item.type == "choice" ? QStringLiteral("Choice value")
                                                            : QStringLiteral("Value");
        QWidget* value = lineField(placeholder, key + ":value", [this, id](const std::string& text) { setValue(id, text); });
        value->setAccessibleDescription(accessibleText(question));
        column->addWidget(value);
        if (item.type == "numeric") {
            // Shown by refreshValues while the value typed is not a number; the value stays as typed.
            auto* warning = new KitLabel(QStringLiteral("Not a number \u2014 kept as typed; this item\u2019s column reaches the analysis as text."),
                                         kitFont(12, QFont::DemiBold), SystemColor::red());
            warning->setObjectName(key + ":notANumber");
            // Initial visibility is computed from the case passed in, with a missing rating
            // counted as empty and so hidden. refreshValues recomputes it for later values.
            warning->setVisible(isNotANumber(item, ratingOf(active, id) ? ratingOf(active, id)->value : ""));
            column->addWidget(warning);
        }
    }
    // The explanation box is built only while showsFollow holds; shape marks the same condition
    // with "F".
    if (showsFollow(item, active)) {
        auto* follow = new QVBoxLayout;
        follow->setContentsMargins(0, 4, 0, 0);
        follow->setSpacing(4);
        follow->addWidget(new KitLabel(qs(item.follow), kitFont(12, QFont::DemiBold), Color::orraStudioIndigo()));
        // Writes only the rating's follow text and leaves its value alone.
        QWidget* explanation = textField(QStringLiteral("Linked explanation"), key + ":follow", 2, 6, [this, id](const std::string& text) {
            state_.updateFieldRating(id, [&](OrraFieldRating& rating) { rating.follow = text; });
        });
        explanation->setAccessibleDescription(accessibleText(question + QStringLiteral(": ") + qs(item.follow)));
        follow->addWidget(explanation);
        column->addLayout(follow);
    }
    return card;
}

// Refreshes every control that content built, looking each one up by name. For a given item, the
// names of the control kinds it lacks simply find nothing.
void OrraFieldCollectView::refreshValues() {
    const OrraFieldWorkspace& w = state_.fieldWorkspaceStorage();
    const auto active = w.activeCase();
    if (!active) return;
    if (auto* f = named<QLineEdit>("collectGroup")) showText(f, active->group);
    if (auto* f = named<QLineEdit>("collectSite")) showText(f, active->site);
    if (auto* f = named<QLineEdit>("collectDate")) showText(f, active->date);
    // Progress is computed by the workspace for the active case's index and shown per chip as
    // answered/total.
    const auto progress = w.collectionProgress(w.activeCaseIndex);
    if (auto* l = named<QLabel>("progressQual")) l->setText(progressValue(progress.qualAnswered, progress.qualTotal));
    if (auto* l = named<QLabel>("progressQuant")) l->setText(progressValue(progress.quantAnswered, progress.quantTotal));
    if (auto* l = named<QLabel>("progressLinked")) l->setText(progressValue(progress.linkedAnswered, progress.linkedTotal));
    for (const auto& prompt : w.prompts) {
        // A prompt with no stored response has its field cleared to empty text.
        const std::string* response = findEntry(active->openResponses, prompt.id);
        if (auto* f = named<QPlainTextEdit>(qs("response:" + prompt.id))) showText(f, response ? *response : "");
    }
    for (const auto& item : w.instrument) {
        const QString key = qs("rating:" + item.id);
        const OrraFieldRating* rating = ratingOf(*active, item.id);
        const std::string value = rating ? rating->value : "";
        // Checks only the button whose number equals the value; with a value of "" or "7", no
        // button is checked.
        for (int n = 1; n <= 5; ++n)
            if (auto* button = named<QPushButton>(key + ":" + QString::number(n)))
                button->setChecked(value == std::to_string(n));
        if (auto* picker = named<QComboBox>(key + ":choice")) {
            // The first entry has empty data, so an unanswered item shows "Select…". Each choice
            // uses its own text as both its label and its data.
            std::vector<std::pair<QString, QString>> choices = {{QStringLiteral("Select…"), QString()}};
            for (const std::string& choice : item.choices) choices.emplace_back(qs(choice), qs(choice));
            syncPicker(picker, choices, qs(value));
        }
        if (auto* f = named<QLineEdit>(key + ":value")) showText(f, value);
        if (auto* warning = named<QLabel>(key + ":notANumber")) warning->setVisible(isNotANumber(item, value));
        if (auto* f = named<QPlainTextEdit>(key + ":follow")) showText(f, rating ? rating->follow : "");
    }
}

} // namespace orra
