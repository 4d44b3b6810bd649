#pragma once

// The "Collect" tab: the active case's metadata, its progress, an answer per
// qualitative question and an input per instrument item, with the linked
// explanation under an answered item that asks for one.

#include "OrraStudio/app/field/OrraFieldCaseViews.hpp"

namespace orra {

class OrraFieldCollectView : public CaseScopedScreen {
public:
    explicit OrraFieldCollectView(OrraStudioState& state, QWidget* parent = nullptr);

protected:
    std::string shape() const override;
    QWidget* content(const OrraFieldCase& active) override;
    void refreshValues() override;

private:
    QWidget* quantItemCard(const OrraFieldInstrumentItem& item, const OrraFieldCase& active);
    void setValue(const std::string& itemID, const std::string& value);
};

} // namespace orra
