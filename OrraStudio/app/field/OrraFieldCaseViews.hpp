#pragma once

// The screens of one case: Cases (the case's group, site and date), Consent,
// Field Notes and Artifacts. All but Cases sit in the case-scoped card
// ("<title> · <case id>", tagged "Case"); with no active case each shows the
// empty state instead.

#include "OrraStudio/app/field/FieldScreenParts.hpp"

#include "project-model/field/OrraFieldRecords.hpp"

#include <functional>

namespace orra {

class OrraFieldCasesView : public field::FieldScreen {
public:
    explicit OrraFieldCasesView(OrraStudioState& state, QWidget* parent = nullptr);

protected:
    std::string shape() const override;
    void build(QVBoxLayout* layout) override;
    void refreshValues() override;
};

// The screens whose content sits in the case-scoped container.
class CaseScopedScreen : public field::FieldScreen {
protected:
    CaseScopedScreen(OrraStudioState& state, QString title, QWidget* parent);
    std::string shape() const override;
    void build(QVBoxLayout* layout) override;
    // The card's content for the active case.
    virtual QWidget* content(const OrraFieldCase& active) = 0;
    // Writes one change of the active case through the edit rule.
    void updateCase(const std::function<void(OrraFieldCase&)>& change);

private:
    QString title_;
};

class OrraFieldConsentView : public CaseScopedScreen {
public:
    explicit OrraFieldConsentView(OrraStudioState& state, QWidget* parent = nullptr);

protected:
    QWidget* content(const OrraFieldCase& active) override;
    void refreshValues() override;
};

class OrraFieldNotesView : public CaseScopedScreen {
public:
    explicit OrraFieldNotesView(OrraStudioState& state, QWidget* parent = nullptr);

protected:
    QWidget* content(const OrraFieldCase& active) override;
    void refreshValues() override;
};

class OrraFieldArtifactsView : public CaseScopedScreen {
public:
    explicit OrraFieldArtifactsView(OrraStudioState& state, QWidget* parent = nullptr);

protected:
    std::string shape() const override;
    QWidget* content(const OrraFieldCase& active) override;
};

} // namespace orra
