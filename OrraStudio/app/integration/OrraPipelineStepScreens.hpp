#pragma once

// The six list screens of the mixed-methods steps: findings to explain,
// explanation links, proposed measures, strand comparisons, contextual lens
// reviews and meta-inferences. Each is the step kit's list piece with its own
// texts, fields and state operations.

#include "OrraStudio/app/integration/OrraPipelineStepViews.hpp"

namespace orra {

class StatusPill;

class OrraIdentifyResultsView : public pipeline::StepRecordListScreen<OrraQuantResultToExplain> {
public:
    explicit OrraIdentifyResultsView(OrraStudioState& state, QWidget* parent = nullptr);
    // Absent (hidden) while no numeric variable is in descriptives.
    QComboBox* variablePicker() const { return variable_; }
    const std::string& selectedVariable() const { return selectedVariable_; }

protected:
    void addRecord(const std::string& text) override;
    void refreshOwn() override;
    pipeline::StepRowCard* makeRecordRow(const OrraQuantResultToExplain& record) override;

private:
    QWidget* variableRow_ = nullptr;
    QComboBox* variable_ = nullptr;
    std::string selectedVariable_;
};

class OrraQuantToQualMapView : public pipeline::StepRecordListScreen<OrraStrandLink> {
public:
    explicit OrraQuantToQualMapView(OrraStudioState& state, QWidget* parent = nullptr);

protected:
    void addRecord(const std::string& text) override;
    pipeline::StepRowCard* makeRecordRow(const OrraStrandLink& record) override;
};

class OrraQualToQuantView : public pipeline::StepRecordListScreen<OrraThemeToMeasure> {
public:
    explicit OrraQualToQuantView(OrraStudioState& state, QWidget* parent = nullptr);

protected:
    void addRecord(const std::string& text) override;
    pipeline::StepRowCard* makeRecordRow(const OrraThemeToMeasure& record) override;
};

class OrraMergeCompareView : public pipeline::StepRecordListScreen<OrraMergeCompareRow> {
public:
    explicit OrraMergeCompareView(OrraStudioState& state, QWidget* parent = nullptr);
    // Shown only on an active step that is a design pivot.
    StatusPill* pivotNotice() const { return pivot_; }

protected:
    void addRecord(const std::string& text) override;
    void refreshOwn() override;
    pipeline::StepRowCard* makeRecordRow(const OrraMergeCompareRow& record) override;

private:
    StatusPill* pivot_ = nullptr;
};

class OrraContextualLensView : public pipeline::StepRecordListScreen<OrraContextualLensReview> {
public:
    explicit OrraContextualLensView(OrraStudioState& state, QWidget* parent = nullptr);

protected:
    void addRecord(const std::string& text) override;
    pipeline::StepRowCard* makeRecordRow(const OrraContextualLensReview& record) override;
};

class OrraMetaInferencesView : public pipeline::StepRecordListScreen<OrraMetaInference> {
public:
    explicit OrraMetaInferencesView(OrraStudioState& state, QWidget* parent = nullptr);

protected:
    void addRecord(const std::string& text) override;
    pipeline::StepRowCard* makeRecordRow(const OrraMetaInference& record) override;
};

} // namespace orra
