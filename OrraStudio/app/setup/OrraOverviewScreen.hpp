#pragma once

// The project overview of the pipeline workspace: the setup (design, title,
// description), what the dataset holds and its quantitative readiness, and the
// next moves (import or replace data, preview, run the first quantitative
// steps, open data quality, continue to the next step). Keeps no state of its
// own; follows the workspace state in place.

#include <QWidget>


namespace orra {

class OrraStudioState;

class OrraOverviewScreen : public QWidget {
    Q_OBJECT

public:
    explicit OrraOverviewScreen(OrraStudioState& state, QWidget* parent = nullptr);
    ~OrraOverviewScreen() override;

    void refresh();

    // The scrolled page, for screenshots and tests.
    QWidget* page() const;

private:
    struct Parts;
    OrraStudioState& state_;
    Parts* parts_ = nullptr;
};

} // namespace orra
