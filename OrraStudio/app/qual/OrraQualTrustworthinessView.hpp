#pragma once

// Trustworthiness: a header that follows the active pipeline step, a section
// picker and one of four sections: the audit trail (its first 40 events and
// their count), the member-checking log (an add card and one editor row per
// check, kept by check id with its draft), the coding coverage with "Go to
// Coding", and the credibility notes, whose draft is reloaded from the state
// each time the screen appears and reaches it only through its save.

#include "project-model/qual/OrraQualTrustworthiness.hpp"

#include "VantrelCore/support/Enumeration.hpp"

#include <QWidget>

#include <string_view>
#include <vector>

class QComboBox;
class QLineEdit;

namespace orra {

// The screen's sections; the raw value is also the segment's text.
enum class OrraQualTrustworthinessSection { audit, member, coverage, credibility };

} // namespace orra

template <> struct vantrel::EnumTable<orra::OrraQualTrustworthinessSection> {
    static constexpr EnumCase<orra::OrraQualTrustworthinessSection> cases[] = {
        {orra::OrraQualTrustworthinessSection::audit, "Audit trail"},
        {orra::OrraQualTrustworthinessSection::member, "Member checking"},
        {orra::OrraQualTrustworthinessSection::coverage, "Coding coverage"},
        {orra::OrraQualTrustworthinessSection::credibility, "Credibility notes"},
    };
};

namespace orra {

class OrraStudioState;
class StudioButton;
class StudioCard;
class GrowingTextField;
class KitLabel;
class WorkspaceHeader;
namespace qual {
class SegmentedPicker;
}

// One member check's editor: finding, outcome, feedback, Save and Delete over
// a draft copied once from the record.
class MemberCheckEditor : public QWidget {
public:
    MemberCheckEditor(OrraStudioState& state, const OrraQualMemberCheck& check, QWidget* parent = nullptr);

    const OrraQualMemberCheck& draft() const { return draft_; }
    QLineEdit* findingField() const { return finding_; }
    QComboBox* outcomePicker() const { return outcome_; }
    GrowingTextField* feedbackField() const { return feedback_; }
    StudioButton* saveButton() const { return save_; }
    StudioButton* deleteButton() const { return delete_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    OrraStudioState& state_;
    OrraQualMemberCheck draft_;
    QLineEdit* finding_ = nullptr;
    QComboBox* outcome_ = nullptr;
    GrowingTextField* feedback_ = nullptr;
    StudioButton* save_ = nullptr;
    StudioButton* delete_ = nullptr;
};

class OrraQualTrustworthinessView : public QWidget {
public:
    using Section = OrraQualTrustworthinessSection;

    // The audit trail shows at most this many events.
    static constexpr std::size_t kAuditRows = 40;

    explicit OrraQualTrustworthinessView(OrraStudioState& state, QWidget* parent = nullptr);
    ~OrraQualTrustworthinessView() override;

    // Each time the screen is shown: the notes draft is copied from the state.
    void appear();
    void refresh();

    Section section() const { return section_; }
    void showSection(Section section);

    QWidget* page() const;
    WorkspaceHeader* header() const;
    qual::SegmentedPicker* sectionPicker() const;
    // Audit trail.
    StudioCard* auditCard() const;
    KitLabel* auditEmptyText() const;
    // The event rows shown: (time, event, detail) of each.
    std::vector<std::vector<QString>> auditRows() const;
    // Member checking.
    QLineEdit* newFindingField() const;
    StudioButton* addToLogButton() const;
    StudioCard* memberLogCard() const;
    KitLabel* memberEmptyText() const;
    const std::vector<MemberCheckEditor*>& memberEditors() const;
    // Coding coverage: the four metric values in order.
    std::vector<QString> coverageValues() const;
    StudioButton* goToCodingButton() const;
    // Credibility notes.
    GrowingTextField* reflexivityField() const;
    GrowingTextField* limitationsField() const;
    GrowingTextField* negativeCasesField() const;
    StudioButton* saveNotesButton() const;

private:
    void refreshHeader();
    void refreshAudit();
    void refreshMembers();
    void refreshCoverage();
    struct Parts;
    OrraStudioState& state_;
    Parts* parts_ = nullptr;
    Section section_ = Section::audit;
    OrraQualTrustworthinessRecord notes_;
};

} // namespace orra
