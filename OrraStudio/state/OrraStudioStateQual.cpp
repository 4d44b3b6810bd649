#include "OrraStudio/state/OrraQualCodingIndex.hpp"
#include "OrraStudio/state/OrraStudioState.hpp"
#include "OrraStudio/state/QualAnswers.hpp"
#include "OrraStudio/state/QuantAnalysisCache.hpp"

#include "OrraStudio/state/VariableRoles.hpp"

#include "VantrelCore/dataset/MissingValue.hpp"
#include "VantrelCore/support/LocaleDate.hpp"
#include "VantrelCore/support/Text.hpp"
#include "VantrelCore/support/UUIDHash.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <unordered_map>
#include <utility>

namespace orra {

namespace {

// How much of a quote's text an audit event shows, in user-perceived characters.
constexpr std::size_t kAuditQuoteLength = 80;

} // namespace

// ---- the index and the edit rule ----

const OrraStudioState::QualCodingIndex& OrraStudioState::qualCodingIndex() const {
    if (!qualCodingIndex_) qualCodingIndex_ = std::make_shared<QualCodingIndex>(qualWorkspaceStorage_.applications);
    return *qualCodingIndex_;
}

OrraStudioState::QualCodingIndex& OrraStudioState::qualCodingIndexForEdit() {
    qualCodingIndex();
    // A worker reading it (the coding list's filter) keeps the one it has: the edit goes on a copy.
    if (qualCodingIndex_.use_count() > 1) qualCodingIndex_ = std::make_shared<QualCodingIndex>(*qualCodingIndex_);
    return *qualCodingIndex_;
}

void OrraStudioState::resetQualCodingIndex() {
    qualCodingIndex_.reset();
    qualCodingChangedWhole();
}

void OrraStudioState::qualCodingChangedWhole() {
    qualProgressCount_.reset();
    qualCodingChanges_.clear();
    qualCodingChangesFrom_ = ++qualCodingRevision_;
}

void OrraStudioState::qualResponseCodingChanged(const OrraQualResponseRef& response, bool wasCoded) {
    // A list follows the latest few toggles one by one; older ones are read anew.
    constexpr std::size_t kKeptChanges = 64;
    qualCodingChanges_.emplace_back(++qualCodingRevision_, response);
    if (qualCodingChanges_.size() > kKeptChanges) {
        qualCodingChangesFrom_ = qualCodingChanges_.front().first;
        qualCodingChanges_.pop_front();
    }
    // The coded count moves with the answer, so that it always equals a count made anew.
    const bool coded = qualCodingIndex().hasApplications(response);
    auto& count = qualProgressCount_;
    if (coded != wasCoded && count && count->datasetVersion == datasetVersion_ &&
        count->variableName == response.variableName && isQualAnswer(response)) {
        count->progress.coded += coded ? 1 : -1;
    }
}

std::optional<std::vector<OrraQualResponseRef>> OrraStudioState::qualCodingChangesSince(std::uint64_t revision) const {
    if (revision < qualCodingChangesFrom_ || revision > qualCodingRevision_) return std::nullopt;
    std::vector<OrraQualResponseRef> changed;
    for (const auto& [at, response] : qualCodingChanges_) {
        if (at > revision) changed.push_back(response);
    }
    return changed;
}

bool OrraStudioState::applyQualEdit(const QualEdit& edit, bool indexKept) {
    bool changed = false;
    try {
        changed = edit(qualWorkspaceStorage_);
    } catch (...) {
        // Part of the edit may have happened: the index and the writer's copy start over.
        qualJournalInStep_ = false;
        resetQualCodingIndex();
        emit qualWorkspaceStorageChanged();
        throw;
    }
    if (!changed) return false;
    if (qualJournalInStep_ && qualWritesMayFollow()) qualJournal_->record(edit);
    else qualJournalInStep_ = false;
    if (!indexKept) resetQualCodingIndex();
    emit qualWorkspaceStorageChanged();
    return true;
}

void OrraStudioState::commitQualEdit(const QualEdit& edit, bool indexKept) {
    applyQualEdit(edit, indexKept);
    setDirty(true);
    persistQualWorkspaceIfNeeded();
}

bool OrraStudioState::qualWritesMayFollow() const {
    return projectURL_ && !readOnlyReason_ && !areasHeldBack_.contains(Area::qualWorkspace);
}

void OrraStudioState::restartQualJournalIfNeeded() const {
    if (qualJournalInStep_ && !qualJournal_->needsRestart()) return;
    qualJournal_->restart(qualWorkspaceStorage_);
    qualJournalInStep_ = true;
}

// ---- queries ----

std::optional<vantrel::DataVariable> OrraStudioState::selectedQualVariable() const {
    const auto& selected = qualWorkspaceStorage_.selectedVariableName;
    if (!selected) return std::nullopt;
    for (const auto& variable : dataset_->variables) {
        if (variable.assignedType == vantrel::VariableKind::textResponse && variable.name == *selected) return variable;
    }
    return std::nullopt;
}

std::shared_ptr<const std::vector<std::int64_t>> OrraStudioState::qualAnswerRows(const std::string& variableName) const {
    const auto column = dataset_->columnIndex(variableName);
    if (!column) return nullptr;
    readQualAnswersHere({*column});
    return quantCache().answers.at(*column);
}

std::vector<OrraQualResponseRef> OrraStudioState::qualResponses(const std::string& variableName) const {
    std::vector<OrraQualResponseRef> responses;
    if (const auto rows = qualAnswerRows(variableName)) {
        responses.reserve(rows->size());
        for (const std::int64_t row : *rows) responses.push_back(OrraQualResponseRef{row, variableName});
    }
    return responses;
}

std::string OrraStudioState::qualResponseText(const OrraQualResponseRef& response) const {
    return QualAnswers::cellText(*dataset_, response.rowIndex, response.variableName);
}

bool OrraStudioState::isQualAnswer(const OrraQualResponseRef& response) const {
    const auto rows = qualAnswerRows(response.variableName);
    return rows && QualAnswers::holds(*rows, response.rowIndex);
}

OrraStudioState::QualCodingProgress OrraStudioState::qualCodingProgress() const {
    const auto variable = selectedQualVariable();
    if (!variable) return {};
    auto& count = qualProgressCount_;
    if (count && count->datasetVersion == datasetVersion_ && count->variableName == variable->name) return count->progress;
    // Counted once for the variable and the dataset, over the coded answers
    // (no cell is read); toggles move it from here on.
    const auto answers = qualAnswerRows(variable->name);
    QualCodingProgress progress;
    progress.total = static_cast<std::int64_t>(answers->size());
    qualCodingIndex().forEachCodedResponse([&](const OrraQualResponseRef& response) {
        if (response.variableName == variable->name && QualAnswers::holds(*answers, response.rowIndex)) ++progress.coded;
    });
    count = QualProgressCount{datasetVersion_, variable->name, progress};
    return progress;
}

std::optional<OrraQualCode> OrraStudioState::code(const vantrel::UUID& id) const {
    const auto& codes = qualWorkspaceStorage_.codes;
    const auto found = std::ranges::find(codes, id, &OrraQualCode::id);
    if (found == codes.end()) return std::nullopt;
    return *found;
}

std::optional<OrraQualTheme> OrraStudioState::theme(const vantrel::UUID& id) const {
    const auto& themes = qualWorkspaceStorage_.themes;
    const auto found = std::ranges::find(themes, id, &OrraQualTheme::id);
    if (found == themes.end()) return std::nullopt;
    return *found;
}

namespace {

// The first record of the list named `name` (as foldedKey compares names), other than `except`.
template <typename Record>
std::optional<vantrel::UUID> recordNamed(const std::vector<Record>& records, std::string_view name,
                                         const std::optional<vantrel::UUID>& except) {
    const std::string key = vantrel::text::foldedKey(name);
    if (key.empty()) return std::nullopt;
    for (const Record& record : records)
        if (record.id != except && vantrel::text::foldedKey(record.name) == key) return record.id;
    return std::nullopt;
}

} // namespace

std::optional<vantrel::UUID> OrraStudioState::codeNamed(std::string_view name,
                                                        std::optional<vantrel::UUID> except) const {
    return recordNamed(qualWorkspaceStorage_.codes, name, except);
}

std::optional<vantrel::UUID> OrraStudioState::themeNamed(std::string_view name,
                                                         std::optional<vantrel::UUID> except) const {
    return recordNamed(qualWorkspaceStorage_.themes, name, except);
}

std::vector<OrraQualCodeApplication> OrraStudioState::applications(const OrraQualResponseRef& response) const {
    return qualCodingIndex().applications(response);
}

bool OrraStudioState::isCodeApplied(const vantrel::UUID& codeID, const OrraQualResponseRef& response) const {
    return qualCodingIndex().isApplied(codeID, response);
}

bool OrraStudioState::hasApplications(const OrraQualResponseRef& response) const {
    return qualCodingIndex().hasApplications(response);
}

std::int64_t OrraStudioState::applicationCount(const vantrel::UUID& codeID) const {
    return qualCodingIndex().useCount(codeID);
}

// ---- edits ----
// Each edit is a function of the workspace alone: the state makes it on its
// own workspace and the writer replays the same function on its copy. New
// ids and times are made before, and held by the edit.

void OrraStudioState::setSelectedQualVariableName(const std::string& name) {
    std::optional<std::string> selected = name.empty() ? std::nullopt : std::optional<std::string>(name);
    commitQualEdit([selected](OrraQualWorkspace& workspace) {
        if (workspace.selectedVariableName == selected) return false;
        workspace.selectedVariableName = selected;
        return true;
    });
}

void OrraStudioState::addCode(const std::string& name, const std::string& definition) {
    std::string trimmedName = vantrel::text::trimmed(name);
    if (trimmedName.empty()) return;
    commitQualEdit([code = OrraQualCode{.id = vantrel::UUID::random(),
                                        .name = std::move(trimmedName),
                                        .definition = definition,
                                        .createdAt = nowSeconds()}](OrraQualWorkspace& workspace) {
        workspace.codes.push_back(code);
        return true;
    });
}

void OrraStudioState::updateCode(const vantrel::UUID& id, const std::string& name, const std::string& definition) {
    // A blank name keeps the old one: an empty name would make the next
    // refresh delete the code together with every answer coded with it.
    commitQualEdit([id, trimmedName = vantrel::text::trimmed(name), definition](OrraQualWorkspace& workspace) {
        const auto found = std::ranges::find(workspace.codes, id, &OrraQualCode::id);
        if (found == workspace.codes.end()) return false;
        const bool renamed = !trimmedName.empty() && found->name != trimmedName;
        if (!renamed && found->definition == definition) return false;
        if (renamed) found->name = trimmedName;
        found->definition = definition;
        return true;
    });
}

void OrraStudioState::deleteCode(const vantrel::UUID& id) {
    // The index, the coded count and the answer list follow the codings
    // that go, one answer at a time: the cost follows the code's codings,
    // not the project's (one pass over the stored list finds them).
    std::vector<OrraQualResponseRef> uncoded;
    for (const auto& application : qualWorkspaceStorage_.applications) {
        if (application.codeID == id) uncoded.push_back(application.response);
    }
    QualCodingIndex& index = qualCodingIndexForEdit();
    for (const auto& response : uncoded) {
        const bool wasCoded = index.hasApplications(response);
        index.removeFirst(id, response);
        qualResponseCodingChanged(response, wasCoded);
    }
    commitQualEdit([id](OrraQualWorkspace& workspace) {
        bool changed = std::erase_if(workspace.codes, [&](const OrraQualCode& code) { return code.id == id; }) != 0;
        changed |= std::erase_if(workspace.applications,
                                 [&](const OrraQualCodeApplication& application) { return application.codeID == id; }) != 0;
        for (auto& theme : workspace.themes) changed |= std::erase(theme.codeIDs, id) != 0;
        for (auto& quote : workspace.quotes) changed |= std::erase(quote.codeIDs, id) != 0;
        return changed;
    });
}

void OrraStudioState::toggleCode(const vantrel::UUID& codeID, const OrraQualResponseRef& response) {
    QualCodingIndex& index = qualCodingIndexForEdit();
    const bool wasCoded = index.hasApplications(response);
    // Made now, kept only when the code is not on the response yet.
    OrraQualCodeApplication added{.id = vantrel::UUID::random(),
                                  .response = response,
                                  .codeID = codeID,
                                  .excerpt = std::nullopt,
                                  .memo = "",
                                  .createdAt = nowSeconds()};
    // The index says which it is, so a code put on an answer costs no look
    // through the codings; the writer's copy, equal to the workspace, takes
    // the same edit.
    if (!index.isApplied(codeID, response)) {
        index.add(added);
        qualResponseCodingChanged(response, wasCoded);
        commitQualEdit([added = std::move(added)](OrraQualWorkspace& workspace) {
            workspace.applications.push_back(added);
            return true;
        });
        return;
    }
    index.removeFirst(codeID, response);
    qualResponseCodingChanged(response, wasCoded);
    commitQualEdit([codeID, response](OrraQualWorkspace& workspace) {
        // The first of the code on the answer, the row compared first (the cheapest test).
        auto& list = workspace.applications;
        const auto found = std::ranges::find_if(list, [&](const OrraQualCodeApplication& application) {
            return application.response.rowIndex == response.rowIndex && application.codeID == codeID &&
                   application.response == response;
        });
        if (found == list.end()) return false;
        list.erase(found);
        return true;
    });
}

void OrraStudioState::addTheme(const std::string& name, const std::string& memo) {
    std::string trimmedName = vantrel::text::trimmed(name);
    if (trimmedName.empty()) return;
    commitQualEdit([theme = OrraQualTheme{.id = vantrel::UUID::random(),
                                          .name = std::move(trimmedName),
                                          .memo = memo,
                                          .codeIDs = {},
                                          .createdAt = nowSeconds()}](OrraQualWorkspace& workspace) {
        workspace.themes.push_back(theme);
        return true;
    });
}

void OrraStudioState::updateTheme(const vantrel::UUID& id, const std::string& name, const std::string& memo,
                                  std::vector<vantrel::UUID> codeIDs) {
    // A blank name keeps the old one, as for codes: an empty theme name
    // would print empty in the joint display and the report.
    commitQualEdit([id, trimmedName = vantrel::text::trimmed(name), memo,
                    codeIDs = std::move(codeIDs)](OrraQualWorkspace& workspace) {
        const auto found = std::ranges::find(workspace.themes, id, &OrraQualTheme::id);
        if (found == workspace.themes.end()) return false;
        OrraQualTheme updated = *found;
        if (!trimmedName.empty()) updated.name = trimmedName;
        updated.memo = memo;
        updated.codeIDs = codeIDs;
        if (updated == *found) return false;
        *found = std::move(updated);
        return true;
    });
}

void OrraStudioState::deleteTheme(const vantrel::UUID& id) {
    commitQualEdit([id](OrraQualWorkspace& workspace) {
        bool changed = std::erase_if(workspace.themes, [&](const OrraQualTheme& theme) { return theme.id == id; }) != 0;
        for (auto& quote : workspace.quotes) changed |= std::erase(quote.themeIDs, id) != 0;
        return changed;
    });
}

void OrraStudioState::deleteQuote(const vantrel::UUID& id) {
    commitQualEdit([id](OrraQualWorkspace& workspace) {
        return std::erase_if(workspace.quotes, [&](const OrraQualQuote& quote) { return quote.id == id; }) != 0;
    });
}

bool OrraStudioState::saveQuote(const OrraQualResponseRef& response, const std::string& draft) {
    std::string text = vantrel::text::trimmed(draft.empty() ? qualResponseText(response) : draft);
    if (text.empty()) return false;
    std::vector<vantrel::UUID> codeIDs;
    for (const auto& application : qualCodingIndex().applications(response)) codeIDs.push_back(application.codeID);
    commitQualEdit([quote = OrraQualQuote{.id = vantrel::UUID::random(),
                                          .response = response,
                                          .text = std::move(text),
                                          .codeIDs = std::move(codeIDs),
                                          .themeIDs = {},
                                          .memo = "",
                                          .createdAt = nowSeconds()}](OrraQualWorkspace& workspace) {
        workspace.quotes.push_back(quote);
        return true;
    });
    return true;
}

// ---- trustworthiness ----

void OrraStudioState::addMemberCheck(const std::string& finding) {
    std::string trimmedFinding = vantrel::text::trimmed(finding);
    if (trimmedFinding.empty()) return;
    // The date comes from the state's clock, not the record's own "today".
    std::string date = vantrel::LocaleDate::mediumDate(vantrel::LocaleDate::localDay(now()));
    commitQualEdit([check = OrraQualMemberCheck(vantrel::UUID::random(), std::move(date), std::move(trimmedFinding),
                                                "Confirmed", "")](OrraQualWorkspace& workspace) {
        auto& checks = workspace.trustworthiness.memberChecks;
        checks.insert(checks.begin(), check);
        return true;
    });
}

void OrraStudioState::updateMemberCheck(const OrraQualMemberCheck& check) {
    commitQualEdit([check](OrraQualWorkspace& workspace) {
        auto& checks = workspace.trustworthiness.memberChecks;
        const auto found = std::ranges::find(checks, check.id, &OrraQualMemberCheck::id);
        if (found == checks.end() || *found == check) return false;
        *found = check;
        return true;
    });
}

void OrraStudioState::deleteMemberCheck(const vantrel::UUID& id) {
    commitQualEdit([id](OrraQualWorkspace& workspace) {
        return std::erase_if(workspace.trustworthiness.memberChecks,
                             [&](const OrraQualMemberCheck& check) { return check.id == id; }) != 0;
    });
}

void OrraStudioState::saveCredibilityNotes(const OrraQualTrustworthinessRecord& notes) {
    commitQualEdit([reflexivity = notes.reflexivityNotes, limitations = notes.limitationsNotes,
                    negativeCases = notes.negativeCaseNotes](OrraQualWorkspace& workspace) {
        auto& record = workspace.trustworthiness;
        if (record.reflexivityNotes == reflexivity && record.limitationsNotes == limitations &&
            record.negativeCaseNotes == negativeCases)
            return false;
        record.reflexivityNotes = reflexivity;
        record.limitationsNotes = limitations;
        record.negativeCaseNotes = negativeCases;
        return true;
    });
}

namespace {

// The records of the audit trail in their order of gathering (codes, themes,
// applications, quotes, member checks), each reached by its place: its moment
// alone, or its whole event.
class AuditRecords {
public:
    explicit AuditRecords(const OrraQualWorkspace& workspace) : w_(workspace) {
        // The first code with each id, as code(by:) finds it, without a scan per application.
        codeNames_.reserve(w_.codes.size());
        for (const auto& code : w_.codes) codeNames_.emplace(code.id, &code.name);
    }

    std::size_t size() const {
        return w_.codes.size() + w_.themes.size() + w_.applications.size() + w_.quotes.size() +
               w_.trustworthiness.memberChecks.size();
    }

    std::chrono::sys_seconds when(std::size_t at) const {
        if (at < w_.codes.size()) return w_.codes[at].createdAt;
        at -= w_.codes.size();
        if (at < w_.themes.size()) return w_.themes[at].createdAt;
        at -= w_.themes.size();
        if (at < w_.applications.size()) return w_.applications[at].createdAt;
        at -= w_.applications.size();
        if (at < w_.quotes.size()) return w_.quotes[at].createdAt;
        return checkMoment(w_.trustworthiness.memberChecks[at - w_.quotes.size()]);
    }

    OrraQualAuditEvent event(std::size_t at) const {
        if (at < w_.codes.size()) {
            const auto& code = w_.codes[at];
            return {"code-" + code.id.text(), code.createdAt, "Code defined", code.name};
        }
        at -= w_.codes.size();
        if (at < w_.themes.size()) {
            const auto& theme = w_.themes[at];
            return {"theme-" + theme.id.text(), theme.createdAt, "Theme created", theme.name};
        }
        at -= w_.themes.size();
        if (at < w_.applications.size()) {
            const auto& application = w_.applications[at];
            const auto name = codeNames_.find(application.codeID);
            std::string detail = name == codeNames_.end() ? std::string("Code") : *name->second;
            detail += " \u00B7 ";
            detail += caseLabel(application.response.rowIndex);
            return {"app-" + application.id.text(), application.createdAt, "Response coded", std::move(detail)};
        }
        at -= w_.applications.size();
        if (at < w_.quotes.size()) {
            const auto& quote = w_.quotes[at];
            return {"quote-" + quote.id.text(), quote.createdAt, "Quote saved",
                    VariableRoles::firstCharacters(quote.text, kAuditQuoteLength)};
        }
        const auto& check = w_.trustworthiness.memberChecks[at - w_.quotes.size()];
        return {"member-" + check.id.text(), checkMoment(check), "Member check", check.finding, check.date};
    }

private:
    // A member check happened on its stored day; a day that cannot be read
    // sorts last rather than pretending to be now.
    static std::chrono::sys_seconds checkMoment(const OrraQualMemberCheck& check) {
        const auto day = vantrel::LocaleDate::parseDay(check.date);
        return day ? vantrel::LocaleDate::startOfLocalDay(*day) : std::chrono::sys_seconds{};
    }

    const OrraQualWorkspace& w_;
    std::unordered_map<vantrel::UUID, const std::string*, vantrel::UUIDHash> codeNames_;
};

} // namespace

std::vector<OrraQualAuditEvent> OrraStudioState::qualAuditTrail() const {
    const AuditRecords records(qualWorkspaceStorage_);
    std::vector<OrraQualAuditEvent> events;
    events.reserve(records.size());
    for (std::size_t at = 0; at < records.size(); ++at) events.push_back(records.event(at));
    std::ranges::stable_sort(events, std::ranges::greater{}, &OrraQualAuditEvent::when);
    return events;
}

OrraStudioState::QualAuditTrailHead OrraStudioState::qualAuditTrailHead(std::size_t limit) const {
    const AuditRecords records(qualWorkspaceStorage_);
    QualAuditTrailHead head;
    head.total = records.size();
    // Newest first, equal moments in gathering order: the trail's own order.
    using Key = std::pair<std::chrono::sys_seconds, std::size_t>;
    const auto before = [](const Key& a, const Key& b) { return a.first != b.first ? a.first > b.first : a.second < b.second; };
    // The `limit` first keys, as a heap whose top is the last of them.
    std::vector<Key> first;
    first.reserve(std::min(limit, head.total) + 1);
    for (std::size_t at = 0; at < head.total && limit > 0; ++at) {
        const Key key{records.when(at), at};
        if (first.size() == limit) {
            if (!before(key, first.front())) continue;
            std::ranges::pop_heap(first, before);
            first.back() = key;
        } else {
            first.push_back(key);
        }
        std::ranges::push_heap(first, before);
    }
    std::ranges::sort_heap(first, before);
    head.events.reserve(first.size());
    for (const Key& key : first) head.events.push_back(records.event(key.second));
    return head;
}

OrraStudioState::QualCodingCoverage OrraStudioState::qualCodingCoverage() const {
    // The answers of every text variable (a repeated name, or one header of
    // two variables, is one column, counted once), and of the coded answers
    // those that are still answers (no cell is read).
    readQualAnswersHere(QualAnswers::textColumns(*dataset_));
    const auto& kept = quantCache().answers;
    std::unordered_map<std::string, const std::vector<std::int64_t>*> byVariable;
    std::set<std::size_t> counted;
    QualCodingCoverage coverage;
    for (const auto& variable : dataset_->variables) {
        if (variable.assignedType != vantrel::VariableKind::textResponse) continue;
        const auto column = dataset_->columnIndex(variable.name);
        if (!column) continue;
        const auto& rows = *kept.at(*column);
        byVariable.try_emplace(variable.name, &rows);
        if (counted.insert(*column).second) coverage.total += static_cast<std::int64_t>(rows.size());
    }
    qualCodingIndex().forEachCodedResponse([&](const OrraQualResponseRef& response) {
        const auto entry = byVariable.find(response.variableName);
        if (entry != byVariable.end() && QualAnswers::holds(*entry->second, response.rowIndex)) ++coverage.coded;
    });
    if (coverage.total > 0) {
        coverage.percent =
            std::llround(static_cast<double>(coverage.coded) / static_cast<double>(coverage.total) * 100.0);
    }
    return coverage;
}

} // namespace orra
