/*
 * Builds the Instrument screen, where the study frame and its questions are edited. The page holds
 * a header with package and add-question actions, count tiles, a study setup card beside a
 * blueprint of counts, and a question builder with one row per qualitative prompt followed by one
 * row per quantitative item; a bottom bar leads to Cases. Rows and fields are created without
 * values and named from prompt or item ids, such as "prompt:<id>:text" or "item:<id>:type".
 * refreshValues fills them from the workspace and syncs the type and disposition pickers against
 * the lists given to the constructor. Each edit is a callback into the state's add, update or
 * delete methods, keyed by id.
 */
#include "OrraStudio/app/field/OrraFieldInstrumentView.hpp"

#include "OrraStudio/app/common/RowDescription.hpp"

#include "OrraStudio/app/PickerSync.hpp"
#include "OrraStudio/state/OrraStudioState.hpp"

#include "VantrelCore/support/Text.hpp"
#include "VantrelUI/kit/KitText.hpp"
#include "VantrelUI/kit/StudioButtons.hpp"
#include "VantrelUI/kit/StudioDesign.hpp"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QVBoxLayout>

namespace orra {

using namespace field;

namespace {

// Linear search of the instrument by id; returns null if nothing matches, otherwise a pointer into
// the workspace's vector.
const OrraFieldInstrumentItem* itemWith(const OrraFieldWorkspace& w, const std::string& id) {
    for (const auto& item : w.instrument)
        if (item.id == id) return &item;
    return nullptr;
}

// Linear search of the prompts by id; returns null if nothing matches.
const OrraFieldPrompt* promptWith(const OrraFieldWorkspace& w, const std::string& id) {
    for (const auto& prompt : w.prompts)
        if (prompt.id == id) return &prompt;
    return nullptr;
}

// Joins with ", " and adds no trailing separator: {"a","b","c"} gives "a, b, c", and an empty list
// gives "".
std::string joinedChoices(const std::vector<std::string>& choices) {
    std::string text;
    for (const std::string& choice : choices) text += (text.empty() ? "" : ", ") + choice;
    return text;
}

// Builds a count tile whose number label carries the given object name.
QWidget* statTile(const QString& value, const QString& label, const QString& name) {
    auto* tile = new RoundedBox(Color::surface(), 10);
    auto* column = new QVBoxLayout(tile);
    column->setContentsMargins(8, 12, 8, 12);
    column->setSpacing(4);
    auto* number = new KitLabel(value, kitFont(22, QFont::Bold), TextStyle::primary);
    number->setObjectName(name);
    column->addWidget(number, 0, Qt::AlignHCenter);
    column->addWidget(new KitLabel(label, kitFont(11), TextStyle::secondary), 0, Qt::AlignHCenter);
    return tile;
}

// Turns stored values into picker entries of (shown label, stored value), keeping their order;
// shown decides each label.
std::vector<std::pair<QString, QString>> options(const std::vector<std::string>& values,
                                                 const std::function<QString(const std::string&)>& shown) {
    std::vector<std::pair<QString, QString>> items;
    for (const std::string& value : values) items.emplace_back(shown(value), qs(value));
    return items;
}

} // namespace

// The type and disposition lists are kept for the pickers, which offer them in the order given.
OrraFieldInstrumentView::OrraFieldInstrumentView(OrraStudioState& state, std::vector<std::string> instrumentTypes,
                                                 std::vector<std::string> dispositions, QWidget* parent)
    : FieldScreen(state, parent), instrumentTypes_(std::move(instrumentTypes)), dispositions_(std::move(dispositions)) {
    start();
}

// Known types get readable labels; any other type string is shown as it is.
QString OrraFieldInstrumentView::typeLabel(const std::string& type) {
    if (type == "likert") return QStringLiteral("Likert / rating");
    if (type == "choice") return QStringLiteral("Multiple choice");
    if (type == "numeric") return QStringLiteral("Numeric");
    return qs(type);
}

// Splits on commas, trims each piece and drops empty ones, so "a, b,,c " gives {"a","b","c"} and
// "" or "," gives an empty list. The loop condition allows start to equal the size so the piece
// after the last comma is read. When find returns npos, min clamps comma to the end of the text.
std::vector<std::string> OrraFieldInstrumentView::parseChoices(const std::string& text) {
    std::vector<std::string> choices;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t comma = std::min(text.find(',', start), text.size());
        std::string piece = vantrel::text::trimmed(std::string_view(text).substr(start, comma - start));
        if (!piece.empty()) choices.push_back(std::move(piece));
        start = comma + 1;
    }
    return choices;
}

std::string OrraFieldInstrumentView::shape() const {
    // The rows, each item's type and link, and the counts the tiles show.
    const OrraFieldWorkspace& w = state_.fieldWorkspaceStorage();
    std::string shape;
    for (const auto& prompt : w.prompts) shape += "q" + prompt.id + "\n";
    // A prompt "1" and a linked likert item "2" give "q1\ni2\tlikert\tL\n"; editing the wording
    // leaves the result unchanged.
    for (const auto& item : w.instrument) shape += "i" + item.id + "\t" + item.type + (item.isLinked() ? "\tL\n" : "\n");
    return shape;
}

void OrraFieldInstrumentView::build(QVBoxLayout* layout) {
    auto* scrollHost = new QWidget;
    QVBoxLayout* column = makePage(scrollHost, qs(title(OrraFieldScreen::instrument)), 1100, 24, 18);
    column->addWidget(header());
    column->addWidget(tiles());
    column->addWidget(setupAndBlueprint());
    column->addWidget(questionBuilder());
    // The scrolling page gets stretch 1, so the bar added next keeps its natural height below it.
    layout->addWidget(scrollHost, 1);

    auto* bar = new RoundedBox(Color::studioBackground().withAlpha(0.92), 0);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 16, 16, 16);
    row->addStretch();
    auto* next = new StudioButton(QStringLiteral("Next: Cases →"), ButtonStyle::borderedProminent, {}, Color::orraStudioIndigo());
    // Switches to the Cases screen through the state rather than changing views here.
    connect(next, &QPushButton::clicked, this, [this] { state_.setFieldScreen(OrraFieldScreen::cases); });
    row->addWidget(next);
    layout->addWidget(bar);
}

QWidget* OrraFieldInstrumentView::header() {
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(new KitLabel(QStringLiteral("Instrument"), kitFont(22, QFont::Bold), TextStyle::primary));
    row->addStretch();
    auto* open = new StudioButton(QStringLiteral("Open package"), ButtonStyle::bordered);
    connect(open, &QPushButton::clicked, this, [this] { state_.openFieldPackage(); });
    auto* save = new StudioButton(QStringLiteral("Save package"), ButtonStyle::bordered);
    connect(save, &QPushButton::clicked, this, [this] { state_.saveFieldPackage(); });
    auto* add = new StudioButton(QStringLiteral("Add Question"), ButtonStyle::borderedProminent, "plus", Color::orraStudioIndigo());
    // The menu is parented to the button. Its first entry adds a qualitative prompt, and the
    // entries after the separator add an item of each listed type.
    auto* menu = new QMenu(add);
    menu->addAction(QStringLiteral("Qualitative question"), this, [this] { state_.addFieldPrompt(); });
    menu->addSeparator();
    // Each lambda captures its own literal pointer, so every action adds the type it is labelled
    // with.
    for (const char* type : {"likert", "choice", "numeric"})
        menu->addAction(typeLabel(type), this, [this, type] { state_.addFieldInstrumentItem(type); });
    add->setMenu(menu);
    row->addWidget(open);
    row->addWidget(save);
    row->addWidget(add);
    return header;
}

QWidget* OrraFieldInstrumentView::tiles() {
    const OrraFieldWorkspace& w = state_.fieldWorkspaceStorage();
    // The qual and linked tiles use blueprintCounts; the quant tile uses the instrument's size
    // instead.
    const auto counts = w.blueprintCounts();
    auto* tiles = new QWidget;
    auto* row = new QHBoxLayout(tiles);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(statTile(qs(std::to_string(counts.qual)), QStringLiteral("Qual · questions"), "tileQual"), 1);
    row->addWidget(statTile(qs(std::to_string(counts.linked)), QStringLiteral("Linked · follow-ups"), "tileLinked"), 1);
    row->addWidget(statTile(qs(std::to_string(w.instrument.size())), QStringLiteral("Quant · questions"), "tileQuant"), 1);
    return tiles;
}

QWidget* OrraFieldInstrumentView::setupAndBlueprint() {
    auto* setup = new QWidget;
    auto* setupColumn = new QVBoxLayout(setup);
    setupColumn->setContentsMargins(0, 0, 0, 0);
    setupColumn->setSpacing(10);
    // The study fields write through updateFieldWorkspace, so they change the workspace's study
    // rather than any one case.
    setupColumn->addWidget(lineField(QStringLiteral("Study title"), QStringLiteral("studyTitle"), [this](const std::string& text) {
        state_.updateFieldWorkspace([&](OrraFieldWorkspace& w) { w.study.title = text; });
    }));
    setupColumn->addWidget(textField(QStringLiteral("Purpose"), QStringLiteral("studyPurpose"), 3, 6, [this](const std::string& text) {
        state_.updateFieldWorkspace([&](OrraFieldWorkspace& w) { w.study.purpose = text; });
    }));
    auto* transcription = switchField(QStringLiteral("On-device transcription only"), QStringLiteral("transcription"), [this](bool on) {
        state_.updateFieldWorkspace([&](OrraFieldWorkspace& w) { w.study.onDeviceTranscriptionOnly = on; });
    });
    setupColumn->addWidget(transcription);
    auto* policy = new KitLabel(QStringLiteral("Blocks server-assisted speech recognition on this computer when local "
                                               "transcription is unavailable."),
                                kitFont(11), TextStyle::secondary);
    policy->setWordWrap(true);
    setupColumn->addWidget(policy);

    // Counts are read once at build time. Each blueprint line puts the label on the left and the
    // count on the right.
    const auto counts = state_.fieldWorkspaceStorage().blueprintCounts();
    auto* blueprint = new QWidget;
    auto* blueprintColumn = new QVBoxLayout(blueprint);
    blueprintColumn->setContentsMargins(0, 0, 0, 0);
    blueprintColumn->setSpacing(0);
    for (const auto& [label, count] : std::vector<std::pair<QString, std::int64_t>>{
             {QStringLiteral("Qualitative questions"), counts.qual},
             {QStringLiteral("Linked follow-ups"), counts.linked},
             {QStringLiteral("Likert / rating"), counts.likert},
             {QStringLiteral("Choice"), counts.choice},
             {QStringLiteral("Numeric"), counts.numeric}}) {
        auto* line = new QWidget;
        auto* row = new QHBoxLayout(line);
        row->setContentsMargins(0, 4, 0, 4);
        row->addWidget(new KitLabel(label, kitFont(13), TextStyle::primary));
        row->addStretch();
        row->addWidget(new KitLabel(qs(std::to_string(count)), kitFont(14, QFont::Bold), TextStyle::primary));
        blueprintColumn->addWidget(line);
    }

    auto* both = new QWidget;
    auto* row = new QHBoxLayout(both);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    row->addWidget(new StudioCard(QStringLiteral("Study Setup"), QStringLiteral("The frame that travels with every case"), setup), 1,
                   Qt::AlignTop);
    row->addWidget(new StudioCard(QStringLiteral("Blueprint"), QStringLiteral("Controls this instrument exercises"), blueprint), 1,
                   Qt::AlignTop);
    return both;
}

QWidget* OrraFieldInstrumentView::questionBuilder() {
    const OrraFieldWorkspace& w = state_.fieldWorkspaceStorage();
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    // With neither prompts nor items the builder shows only a hint; otherwise prompt rows come
    // before item rows.
    if (w.instrument.empty() && w.prompts.empty()) {
        auto* empty = new RoundedBox(Color::studioBackground(), 10);
        empty->setMinimumHeight(120);
        auto* inner = new QVBoxLayout(empty);
        inner->addWidget(new KitLabel(QStringLiteral("No questions yet. Use Add Question to start building the instrument."),
                                      kitFont(13), TextStyle::secondary),
                         0, Qt::AlignCenter);
        column->addWidget(empty);
    } else {
        for (const auto& prompt : w.prompts) column->addWidget(promptRow(prompt.id));
        for (const auto& item : w.instrument) column->addWidget(itemRow(item.id));
    }
    auto* buttons = new QHBoxLayout;
    auto* addQual = new StudioButton(QStringLiteral("Add qualitative"), ButtonStyle::bordered);
    connect(addQual, &QPushButton::clicked, this, [this] {
        state_.addFieldPrompt();
        // Focuses the text field of the last prompt in the list; the empty check keeps back() from
        // running on an empty vector.
        if (const auto& prompts = state_.fieldWorkspaceStorage().prompts; !prompts.empty())
            focusNamed(qs("prompt:" + prompts.back().id + ":text"));
    });
    auto* addLikert = new StudioButton(QStringLiteral("Add Likert item"), ButtonStyle::bordered);
    connect(addLikert, &QPushButton::clicked, this, [this] {
        state_.addFieldInstrumentItem("likert");
        // Focuses the wording field of the last item in the instrument, after the same empty
        // check.
        if (const auto& items = state_.fieldWorkspaceStorage().instrument; !items.empty())
            focusNamed(qs("item:" + items.back().id + ":label"));
    });
    buttons->addWidget(addQual);
    buttons->addWidget(addLikert);
    buttons->addStretch();
    column->addLayout(buttons);
    return new StudioCard(QStringLiteral("Question Builder"),
                          QStringLiteral("Qualitative questions lead, and quantitative questions can carry linked explanations."),
                          content);
}

QWidget* OrraFieldInstrumentView::promptRow(const std::string& id) {
    auto* row = new RoundedBox(Color::studioBackground(), 10);
    // The row's name, "prompt:<id>", is how refreshValues finds it to describe its controls.
    row->setObjectName(qs("prompt:" + id));
    auto* column = new QVBoxLayout(row);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(10);
    auto* top = new QHBoxLayout;
    top->addWidget(new StatusPill(QStringLiteral("QUAL"), SystemColor::purple(), "text.quote"));
    top->addStretch();
    auto* remove = new StudioButton({}, ButtonStyle::destructive, "trash");
    remove->setAccessibleName(QStringLiteral("Delete question"));
    // The id is captured by value, so the row deletes its own prompt even after others are added
    // or removed.
    connect(remove, &QPushButton::clicked, this, [this, id] { state_.deleteFieldPrompt(id); });
    top->addWidget(remove);
    column->addLayout(top);
    const QString key = qs("prompt:" + id);
    column->addWidget(textField(QStringLiteral("Qualitative question"), key + ":text", 2, 5, [this, id](const std::string& text) {
        state_.updateFieldPrompt(id, [&](OrraFieldPrompt& p) { p.prompt = text; });
    }));
    auto* disposition = new QComboBox;
    disposition->setObjectName(key + ":disposition");
    disposition->setAccessibleName(QStringLiteral("Disposition"));
    // Stores the chosen entry's item data, which options() set to the raw disposition value rather
    // than its label.
    connect(disposition, &QComboBox::activated, this, [this, id, disposition](int index) {
        const std::string value = str(disposition->itemData(index).toString());
        state_.updateFieldPrompt(id, [&](OrraFieldPrompt& p) { p.disposition = value; });
    });
    column->addWidget(disposition, 0, Qt::AlignLeft);
    return row;
}

QWidget* OrraFieldInstrumentView::itemRow(const std::string& id) {
    // Looks the item up by id to choose the pills and to decide whether a choices field appears;
    // the edits below go through the id, not through this pointer.
    const OrraFieldInstrumentItem* item = itemWith(state_.fieldWorkspaceStorage(), id);
    auto* row = new RoundedBox(Color::studioBackground(), 10);
    row->setObjectName(qs("item:" + id));
    auto* column = new QVBoxLayout(row);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(10);
    auto* top = new QHBoxLayout;
    // The type is shown upper-cased, so "likert" becomes "LIKERT". A second pill is added when the
    // item is linked.
    top->addWidget(new StatusPill(qs(item->type).toUpper(),
                                  SystemColor::blue(), "number"));
    if (item->isLinked()) top->addWidget(new StatusPill(QStringLiteral("LINKED"), SystemColor::green(), "link"));
    top->addStretch();
    auto* remove = new StudioButton({}, ButtonStyle::destructive, "trash");
    remove->setAccessibleName(QStringLiteral("Delete question"));
    connect(remove, &QPushButton::clicked, this, [this, id] { state_.deleteFieldInstrumentItem(id); });
    top->addWidget(remove);
    column->addLayout(top);

    const QString key = qs("item:" + id);
    // Binds the id once so every field's callback updates this same item.
    const auto update = [this, id](std::function<void(OrraFieldInstrumentItem&)> change) {
        state_.updateFieldInstrumentItem(id, change);
    };
    column->addWidget(textField(QStringLiteral("Item wording"), key + ":label", 2, 4,
                                [update](const std::string& text) { update([&](auto& i) { i.label = text; }); }));
    auto* pickers = new QHBoxLayout;
    auto* type = new QComboBox;
    type->setObjectName(key + ":type");
    type->setAccessibleName(QStringLiteral("Type"));
    type->setFixedWidth(180);
    // Writes the raw type from the entry's data; the visible label comes from typeLabel.
    connect(type, &QComboBox::activated, this, [type, update](int index) {
        const std::string value = str(type->itemData(index).toString());
        update([&](auto& i) { i.type = value; });
    });
    auto* disposition = new QComboBox;
    disposition->setObjectName(key + ":disposition");
    disposition->setAccessibleName(QStringLiteral("Disposition"));
    connect(disposition, &QComboBox::activated, this, [disposition, update](int index) {
        const std::string value = str(disposition->itemData(index).toString());
        update([&](auto& i) { i.disposition = value; });
    });
    pickers->addWidget(type);
    pickers->addWidget(disposition);
    pickers->addStretch();
    column->addLayout(pickers);
    column->addWidget(textField(QStringLiteral("Linked follow-up prompt (optional)"), key + ":follow", 2, 3,
                                [update](const std::string& text) { update([&](auto& i) { i.follow = text; }); }));
    // The choices field exists only for choice items. Each edit replaces the whole list with
    // parseChoices of the text, so typing "a,b" stores {"a","b"}, and refreshValues shows it back
    // as "a, b".
    if (item->type == "choice")
        column->addWidget(lineField(QStringLiteral("Choices (comma-separated)"), key + ":choices", [update](const std::string& text) {
            const std::vector<std::string> choices = parseChoices(text);
            update([&](auto& i) { i.choices = choices; });
        }));
    return row;
}

// Fills every named control from the workspace; any control not found by name is skipped.
void OrraFieldInstrumentView::refreshValues() {
    const OrraFieldWorkspace& w = state_.fieldWorkspaceStorage();
    if (auto* title = named<QLineEdit>("studyTitle")) showText(title, w.study.title);
    if (auto* purpose = named<QPlainTextEdit>("studyPurpose")) showText(purpose, w.study.purpose);
    if (auto* transcription = named<OrraSwitch>("transcription"))
        showFlag(transcription, w.study.onDeviceTranscriptionOnly);
    // Dispositions are shown as their stored text.
    const auto shownDisposition = [](const std::string& value) { return qs(value); };
    for (const auto& prompt : w.prompts) {
        const QString key = qs("prompt:" + prompt.id);
        const OrraFieldPrompt* first = promptWith(w, prompt.id);
        if (auto* text = named<QPlainTextEdit>(key + ":text")) showText(text, first->prompt);
        // Every question's row has "Delete question" and its pickers: each says which question.
        if (auto* row = named<QWidget>(key)) describeRowControls(*row, namedSubject(QStringLiteral("Question"), qs(first->prompt)));
        // The disposition picker is refilled from the constructor's list and set to the prompt's
        // stored value.
        if (auto* picker = named<QComboBox>(key + ":disposition"))
            syncPicker(picker, options(dispositions_, shownDisposition), qs(first->disposition));
    }
    for (const auto& entry : w.instrument) {
        const QString key = qs("item:" + entry.id);
        const OrraFieldInstrumentItem* item = itemWith(w, entry.id);
        if (auto* label = named<QPlainTextEdit>(key + ":label")) showText(label, item->label);
        if (auto* row = named<QWidget>(key)) describeRowControls(*row, namedSubject(QStringLiteral("Question"), qs(item->label)));
        if (auto* follow = named<QPlainTextEdit>(key + ":follow")) showText(follow, item->follow);
        if (auto* choices = named<QLineEdit>(key + ":choices")) showText(choices, joinedChoices(item->choices));
        // The type picker lists the constructor's types under their typeLabel names and selects
        // the item's stored type.
        if (auto* type = named<QComboBox>(key + ":type"))
            syncPicker(type, options(instrumentTypes_, [](const std::string& t) { return typeLabel(t); }), qs(item->type));
        if (auto* picker = named<QComboBox>(key + ":disposition"))
            syncPicker(picker, options(dispositions_, shownDisposition), qs(item->disposition));
    }
}

} // namespace orra
