#pragma once

// The two screens of the whole study: Integrate (the merge-ready joint rows)
// and Analyze (the hand-off to the analysis pipeline).

#include "OrraStudio/app/field/FieldScreenParts.hpp"

namespace orra {

class OrraFieldIntegrateView : public field::FieldScreen {
public:
    explicit OrraFieldIntegrateView(OrraStudioState& state, QWidget* parent = nullptr);

protected:
    std::string shape() const override;
    void build(QVBoxLayout* layout) override;
};

class OrraFieldAnalyzeView : public QWidget {
public:
    explicit OrraFieldAnalyzeView(OrraStudioState& state, QWidget* parent = nullptr);
};

} // namespace orra
