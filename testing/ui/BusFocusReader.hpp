#pragma once

// What a screen reader hears as the keyboard moves, read through the AT-SPI
// bus and not through Qt's own interfaces: focus_reader.py listens on the bus
// with pyatspi, as Orca does, and reports each object the bus says is newly
// focused with its role and name as the reader reads them. Only under
// run-on-accessibility-bus.sh (an X server, the accessibility bus and its
// registry of the run's own), where the application's AT-SPI bridge is on.

#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QString>

#include <functional>
#include <vector>

class QWidget;

namespace orra::uitest {

class BusFocusReader {
public:
    struct Node {
        // How the bus told of it: the source of a focus event, or an object
        // whose state set says focused.
        enum class Via { event, state };
        Via via = Via::event;
        QString role;        // the AT-SPI role's name: "push button", "text", "scroll pane", "filler"…
        QString name;
        QString description;
        bool focused = false; // whether the object's own state set says focused
    };

    // Starts the reader and waits until it listens.
    BusFocusReader();
    ~BusFocusReader();
    BusFocusReader(const BusFocusReader&) = delete;
    BusFocusReader& operator=(const BusFocusReader&) = delete;

    // Empty while the reader runs and answers; otherwise what went wrong (a
    // reader that ends or fails ends every wait).
    const QString& problem() const { return problem_; }

    // Every object the bus reported as newly focused since the last call, once
    // every event this application has sent so far has reached the reader.
    std::vector<Node> heard();

    // Presses a key on the widget as the user does, and returns once it has
    // reached the widget: the application's AT-SPI bridge holds every key
    // back until the registry answers that no screen reader takes it, and
    // then delivers it again (the key's release, the last of it, is waited for).
    void pressKey(QWidget& target, Qt::Key key);

    // Moves the focus until the reader hears it: the application learns of
    // the reader's listeners from the registry in its own time.
    void waitUntilHeard(const std::function<void()>& moveFocus);

private:
    void readLines();

    class KeyDeliveries : public QObject {
    public:
        int count = 0;
        Qt::Key key = Qt::Key_unknown;

    protected:
        bool eventFilter(QObject* watched, QEvent* event) override;
    };

    QProcess process_;
    KeyDeliveries deliveries_;
    QByteArray pending_;
    std::vector<Node> nodes_;
    int fences_ = 0;
    int fenced_ = -1;
    bool ready_ = false;
    QString problem_;
};

} // namespace orra::uitest
