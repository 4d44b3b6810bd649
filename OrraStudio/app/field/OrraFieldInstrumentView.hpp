#pragma once

// The "Instrument" tab: the study's frame (title, purpose, transcription
// policy), a blueprint of the instrument and the question builder.

#include "OrraStudio/app/field/FieldScreenParts.hpp"

#include <string>
#include <vector>

namespace orra {

class OrraFieldInstrumentView : public field::FieldScreen {
public:
    OrraFieldInstrumentView(OrraStudioState& state, std::vector<std::string> instrumentTypes,
                            std::vector<std::string> dispositions, QWidget* parent = nullptr);

    // "Likert / rating", "Multiple choice", "Numeric"; other types as they are.
    static QString typeLabel(const std::string& type);
    // The choices text split at commas, trimmed, blanks dropped.
    static std::vector<std::string> parseChoices(const std::string& text);

protected:
    std::string shape() const override;
    void build(QVBoxLayout* layout) override;
    void refreshValues() override;

private:
    QWidget* header();
    QWidget* tiles();
    QWidget* setupAndBlueprint();
    QWidget* questionBuilder();
    QWidget* promptRow(const std::string& id);
    QWidget* itemRow(const std::string& id);

    std::vector<std::string> instrumentTypes_;
    std::vector<std::string> dispositions_;
};

} // namespace orra
