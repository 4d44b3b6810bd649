/*
 * Builds the window's menu bar from the static tables of commands, stages and theme choices,
 * wiring each item to a Handlers member that may be absent. Most items go through addItem, which
 * gives the item either a shortcut or a mnemonic, connects its callback and records items that
 * address the workspace so that refresh can enable them. Mnemonic letters already used are tracked
 * per menu in mnemonics_, and for the top-level titles in the addMenu lambda's own string, so no
 * two entries of one menu share a key. The constructor ends with refresh, which must be called
 * again whenever workspace readiness or the stored appearance changes.
 */
#include "OrraStudio/app/OrraStudioMenus.hpp"

#include "VantrelUI/kit/KitText.hpp"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

namespace orra {

namespace {

// The focused control's own editing slot ("copy", "paste", …), when it has one.
void editFocused(const char* slot) {
    // With no focused widget nothing happens.
    if (QWidget* focus = QApplication::focusWidget()) {
        // indexOfSlot needs the full signature, so "()" is appended; a focused control without
        // that argument-less slot ignores the item.
        if (focus->metaObject()->indexOfSlot((QByteArray(slot) + "()").constData()) >= 0) {
            QMetaObject::invokeMethod(focus, slot);
        }
    }
}

// The title as a menu shows it with a mnemonic: "&" before the first word
// initial (else the first letter or digit) that no earlier title of the same
// menu took, so Alt and that key (or the key alone in an open menu) chooses
// it. The title's own "&" is doubled so that it shows as written. A title
// without a free character gets no mnemonic.
QString withMnemonic(const QString& title, QString& taken) {
    // Two passes: first only word initials (a letter or digit not preceded by one), then any
    // letter or digit. Example: "Save Project" with "s" taken skips S and picks P at index 5,
    // giving "Save &Project".
    qsizetype pick = -1;
    for (const bool initialsOnly : {true, false}) {
        for (qsizetype i = 0; i < title.size() && pick < 0; ++i) {
            const QChar c = title[i];
            if (!c.isLetterOrNumber() || taken.contains(c.toLower())) continue;
            if (initialsOnly && i > 0 && title[i - 1].isLetterOrNumber()) continue;
            pick = i;
        }
        // Once the initials pass finds a character, the any-letter pass is skipped.
        if (pick >= 0) break;
    }
    if (pick < 0) return literalMnemonicText(title);
    // Stored lowercased, so the check above is case-insensitive for later titles of the same menu.
    taken += title[pick].toLower();
    return literalMnemonicText(title.left(pick)) + QLatin1Char('&') + literalMnemonicText(title.mid(pick));
}

} // namespace

// Each "&" followed by a character is dropped and that character kept, so "&&" shows as "&" and
// "Save &Project" as "Save Project"; a trailing lone "&" stays.
QString OrraStudioMenus::visibleTitle(const QString& text) {
    QString shown;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&') && i + 1 < text.size()) ++i;
        shown += text[i];
    }
    return shown;
}

const std::vector<OrraStudioMenus::Entry>& OrraStudioMenus::commands() {
    // Built once on first call; its identifiers view string literals, so the string_views that
    // workspaceItems_ and the send closures keep stay valid.
    static const std::vector<Entry> entries = {
        {"file-new-project", "New Project…"},
        {"file-open-project", "Open Project…"},
        {"file-open-field-package", "Open Field Study Package…"},
        {"file-import-data-csv", "Import Data…"},
        {"file-import-vantrel", "Import from Vantrel…"},
        {"file-save", "Save Project"},
        {"file-save-as", "Save a Copy…"},
    };
    return entries;
}

const std::vector<OrraStudioMenus::Stage>& OrraStudioMenus::stages() {
    using S = OrraPipelineStepID;
    // The identifiers "q_desc" and "joint" also mark where the Workflow menu puts its separators.
    static const std::vector<Stage> entries = {
        {"start", "Start", S::start},
        {"overview", "Overview", S::overview},
        {"data_map", "Data Map", S::dataMap},
        {"data_quality", "Data Quality", S::dataQuality},
        {"q_desc", "Quant Descriptives", S::quantDescriptives},
        {"q_inf", "Quant Inferential", S::quantInferential},
        {"l_themes", "Qual Themes", S::qualThemes},
        {"l_book", "Codebook & Evidence", S::codebookEvidence},
        {"l_trust", "Trustworthiness", S::trustworthiness},
        {"joint", "Joint Displays", S::jointDisplays},
        {"report", "Report Builder", S::report},
    };
    return entries;
}

const std::vector<OrraStudioMenus::Entry>& OrraStudioMenus::themeChoices() {
    static const std::vector<Entry> entries = {{"system", "System"}, {"light", "Light"}, {"dark", "Dark"}};
    return entries;
}

// The top-level titles share one taken string: File, Edit, View, Workflow and Help take their
// initials, and Window, finding W taken, falls back to "W&indow".
OrraStudioMenus::OrraStudioMenus(QMenuBar* bar, Handlers handlers, QObject* parent)
    : QObject(parent), handlers_(std::move(handlers)) {
    // Every menu title carries a mnemonic (Alt+F opens File), its text unchanged.
    auto addMenu = [&, taken = QString()](const QString& title) mutable {
        QMenu* menu = bar->addMenu(withMnemonic(title, taken));
        menus_[title] = menu;
        return menu;
    };
    auto send = [this](std::string_view id) {
        return [this, id] {
            if (handlers_.sendCommand) handlers_.sendCommand(std::string(id));
        };
    };
    // A linear search of commands(); an identifier not in the table gives an empty title.
    auto entryTitle = [](std::string_view id) {
        for (const auto& entry : commands()) {
            if (entry.identifier == id) return QString::fromUtf8(entry.title);
        }
        return QString();
    };

    // File: the new-item group, the save-item group, then Quit.
    QMenu* file = addMenu(QStringLiteral("File"));
    auto addCommand = [&](std::string_view id, const QKeySequence& shortcut) {
        addItem(file, entryTitle(id), shortcut, id, send(id));
    };
    addCommand("file-new-project", QKeySequence(QStringLiteral("Ctrl+N")));
    addCommand("file-open-project", QKeySequence(QStringLiteral("Ctrl+O")));
    addCommand("file-open-field-package", {});
    // Given no workspace identifier, so refresh enables it through narrixImportEnabled via
    // narrixItem_ instead.
    narrixItem_ = addItem(file, QStringLiteral("Import from Narrix…"), {}, {}, [this] {
        if (handlers_.importFromNarrix) handlers_.importFromNarrix();
    });
    file->addSeparator();
    addCommand("file-import-data-csv", QKeySequence(QStringLiteral("Shift+Ctrl+I")));
    addCommand("file-import-vantrel", QKeySequence(QStringLiteral("Shift+Ctrl+R")));
    addCommand("file-save", QKeySequence(QStringLiteral("Ctrl+S")));
    addCommand("file-save-as", QKeySequence(QStringLiteral("Shift+Ctrl+S")));
    file->addSeparator();
    QAction* quit = addItem(file, QStringLiteral("Quit Orra Studio"), QKeySequence(QStringLiteral("Ctrl+Q")), {}, [this] {
        if (handlers_.quit) handlers_.quit();
    });
    // Set after addItem, which gives every item NoRole, so that Qt may place Quit where the
    // platform expects it.
    quit->setMenuRole(QAction::QuitRole);

    // Edit: the focused control's own editing.
    QMenu* edit = addMenu(QStringLiteral("Edit"));
    // Read in step with editTitles by index: both arrays must keep the same length and order, and
    // a nullptr slot in edits marks a separator.
    const std::pair<const char*, QKeySequence::StandardKey> edits[] = {
        {"undo", QKeySequence::Undo}, {"redo", QKeySequence::Redo}, {nullptr, QKeySequence::UnknownKey},
        {"cut", QKeySequence::Cut},   {"copy", QKeySequence::Copy}, {"paste", QKeySequence::Paste},
        {"selectAll", QKeySequence::SelectAll}};
    const char* editTitles[] = {"Undo", "Redo", nullptr, "Cut", "Copy", "Paste", "Select All"};
    for (std::size_t index = 0; index < std::size(edits); ++index) {
        if (!edits[index].first) {
            edit->addSeparator();
            continue;
        }
        const char* slot = edits[index].first;
        addItem(edit, QString::fromUtf8(editTitles[index]), QKeySequence(edits[index].second), {},
                [slot] { editFocused(slot); });
    }

    // View: the theme choice and full screen.
    QMenu* view = addMenu(QStringLiteral("View"));
    // The Theme submenu's letter is taken from View's set, so Enter Full Screen cannot reuse it;
    // the Theme items use the submenu's own set.
    QMenu* theme = view->addMenu(withMnemonic(QStringLiteral("Theme"), mnemonics_[view]));
    menus_[QStringLiteral("Theme")] = theme;
    themeGroup_ = new QActionGroup(this);
    themeGroup_->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
    // These items bypass addItem, so they keep Qt's default menu role and are not in
    // workspaceItems_.
    for (const auto& choice : themeChoices()) {
        QAction* item = theme->addAction(withMnemonic(QString::fromUtf8(choice.title), mnemonics_[theme]));
        item->setCheckable(true);
        item->setData(qs(choice.identifier));
        themeGroup_->addAction(item);
        const std::string value(choice.identifier);
        connect(item, &QAction::triggered, this, [this, value] {
            if (handlers_.setAppearanceRaw) handlers_.setAppearanceRaw(value);
            // The marks are re-read from the stored value, so a setter that rejects or changes the
            // value still shows the truth.
            refresh();
        });
    }
    view->addSeparator();
    addItem(view, QStringLiteral("Enter Full Screen"), QKeySequence(QKeySequence::FullScreen), {}, [bar] {
        QWidget* window = bar->window();
        // XOR flips only the full-screen bit and keeps others such as maximized; the item's title
        // stays the same in either state.
        window->setWindowState(window->windowState() ^ Qt::WindowFullScreen);
    });

    // Workflow: one item a stage.
    QMenu* workflow = addMenu(QStringLiteral("Workflow"));
    for (const auto& stage : stages()) {
        if (stage.identifier == "q_desc" || stage.identifier == "joint") workflow->addSeparator();
        const std::string id(stage.identifier);
        // The stage identifier is passed as the workspace item, so each stage can be enabled on
        // its own through itemEnabled.
        addItem(workflow, QString::fromUtf8(stage.title), {}, stage.identifier, [this, id] {
            if (handlers_.loadStage) handlers_.loadStage(id);
        });
    }

    // Window: the window itself.
    QMenu* window = addMenu(QStringLiteral("Window"));
    addItem(window, QStringLiteral("Minimize"), QKeySequence(QStringLiteral("Ctrl+M")), {},
            [bar] { bar->window()->showMinimized(); });
    addItem(window, QStringLiteral("Zoom"), {}, {}, [bar] {
        QWidget* top = bar->window();
        top->isMaximized() ? top->showNormal() : top->showMaximized();
    });

    // Help: the about panel and the update check.
    QMenu* help = addMenu(QStringLiteral("Help"));
    addItem(help, QStringLiteral("About Orra Studio v6"), {}, {}, [this] {
        if (handlers_.showAbout) handlers_.showAbout();
    })->setMenuRole(QAction::AboutRole);
    help->addSeparator();
    addItem(help, QStringLiteral("Check for Updates…"), {}, {}, [this] {
        if (handlers_.checkForUpdates) handlers_.checkForUpdates();
    });

    // Sets the first enabled states and theme mark; narrixItem_ and themeGroup_ are set by now,
    // which refresh relies on.
    refresh();
}

QAction* OrraStudioMenus::addItem(QMenu* menu, const QString& title, const QKeySequence& shortcut,
                                  std::string_view workspaceItem, std::function<void()> run) {
    // "&" marks a mnemonic in a menu item; a title's own "&" is doubled. An
    // item without a shortcut gets a mnemonic, so that every item is reached
    // from the keyboard in the open menu.
    QAction* item = menu->addAction(shortcut.isEmpty() ? withMnemonic(title, mnemonics_[menu])
                                                       : literalMnemonicText(title));
    item->setMenuRole(QAction::NoRole);
    if (!shortcut.isEmpty()) {
        item->setShortcut(shortcut);
        // The shortcut works while the menu bar's window is active, even with the menu closed.
        item->setShortcutContext(Qt::WindowShortcut);
    }
    connect(item, &QAction::triggered, this, [run = std::move(run)] { run(); });
    // Only items given a command or stage identifier are recorded for refresh.
    if (!workspaceItem.empty()) workspaceItems_.emplace_back(item, workspaceItem);
    return item;
}

void OrraStudioMenus::refresh() {
    // An absent workspaceReady counts as not ready.
    const bool ready = handlers_.workspaceReady && handlers_.workspaceReady();
    // itemEnabled, when present, decides per identifier and overrides readiness.
    for (const auto& [item, id] : workspaceItems_) item->setEnabled(handlers_.itemEnabled ? handlers_.itemEnabled(id) : ready);
    narrixItem_->setEnabled(handlers_.narrixImportEnabled ? handlers_.narrixImportEnabled() : ready);

    // The stored choice is marked; a value that is none of the three marks none.
    const QString stored = handlers_.appearanceRaw ? qs(handlers_.appearanceRaw()) : QStringLiteral("system");
    // Exclusion is lifted while the marks are set one by one, so that a stored value matching none
    // of the choices can leave all unchecked, then restored.
    themeGroup_->setExclusionPolicy(QActionGroup::ExclusionPolicy::None);
    for (QAction* item : themeGroup_->actions()) item->setChecked(item->data().toString() == stored);
    themeGroup_->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
}

// Menus are keyed by their plain title (including "Theme"), and titles are compared without
// mnemonic markers; only the menu's direct actions are searched.
QAction* OrraStudioMenus::action(const QString& menu, const QString& title) const {
    const auto found = menus_.find(menu);
    if (found == menus_.end()) return nullptr;
    for (QAction* item : found->second->actions()) {
        if (visibleTitle(item->text()) == title) return item;
    }
    return nullptr;
}

QMenu* OrraStudioMenus::menu(const QString& title) const {
    const auto found = menus_.find(title);
    return found == menus_.end() ? nullptr : found->second;
}

} // namespace orra
