#pragma once

// An invisible widget that puts the window it sits in into the application's
// fixed style: title "Orra Studio", no tool bar, the close, minimise and
// maximise buttons offered. Each styling runs on the next turn of the event
// loop; a configurator that is not inside a window by then changes nothing.

#include <QWidget>

namespace orra {

class OrraWindowConfigurator : public QWidget {
public:
    static constexpr const char* kWindowTitle = "Orra Studio";

    explicit OrraWindowConfigurator(QWidget* parent = nullptr);

    // Schedules one styling (at creation, and whenever the content it sits
    // behind changes). Repeats are harmless: each sets the same values.
    void schedule();

    // The style itself, applied at once to the given top-level widget.
    static void configure(QWidget* window);
};

} // namespace orra
