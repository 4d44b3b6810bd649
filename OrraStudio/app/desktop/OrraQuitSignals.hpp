#pragma once

// SIGTERM (the session ending, `kill`) and SIGINT (Ctrl+C in a terminal) end
// the application as its Quit does, through the event loop, so that the
// local server, the sidecars and the private temporary folder go with it.
// The handler only writes the signal's number to a pipe that the event loop
// watches. After the first such signal the default action is back, so a
// second one ends the process at once.

#include <QObject>

#include <functional>

class QSocketNotifier;

namespace orra {

class OrraQuitSignals : public QObject {
public:
    // One per process; `quit` runs on this object's thread.
    explicit OrraQuitSignals(std::function<void()> quit, QObject* parent = nullptr);
    ~OrraQuitSignals() override;
    OrraQuitSignals(const OrraQuitSignals&) = delete;
    OrraQuitSignals& operator=(const OrraQuitSignals&) = delete;

private:
    void received();

    std::function<void()> quit_;
    int readEnd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace orra
