#include "BusFocusReader.hpp"

#include "testing/TestData.hpp"
#include "testing/Waiting.hpp"

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QTest>
#include <QJsonDocument>
#include <QJsonObject>

namespace orra::uitest {

BusFocusReader::BusFocusReader() {
    // What the reader says on its standard error (its last words, when it
    // ends) goes straight to the test's own.
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(QStringLiteral("/usr/bin/python3"),
                   {QString::fromStdString((orra::testing::sourceRoot() / "testing" / "ui" / "focus_reader.py").string())});
    if (!process_.waitForStarted()) {
        problem_ = QStringLiteral("the reader did not start: ") + process_.errorString();
        return;
    }
    orra::testing::waitUntil([&] {
        readLines();
        return ready_ || !problem_.isEmpty();
    });
}

BusFocusReader::~BusFocusReader() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.closeWriteChannel();
    if (!process_.waitForFinished()) process_.kill();
}

void BusFocusReader::readLines() {
    if (process_.state() == QProcess::NotRunning && problem_.isEmpty())
        problem_ = QStringLiteral("the reader ended (exit code %1); its last words are on standard error above")
                       .arg(process_.exitCode());
    pending_ += process_.readAllStandardOutput();
    for (qsizetype end = pending_.indexOf('\n'); end >= 0; end = pending_.indexOf('\n')) {
        const QByteArray line = pending_.left(end);
        pending_.remove(0, end + 1);
        const QJsonObject record = QJsonDocument::fromJson(line).object();
        if (record.contains(QStringLiteral("ready"))) ready_ = true;
        if (record.contains(QStringLiteral("error")))
            problem_ = QStringLiteral("the reader: ") + record.value(QStringLiteral("error")).toString();
        if (record.contains(QStringLiteral("fenced"))) fenced_ = record.value(QStringLiteral("fenced")).toInt();
        if (record.contains(QStringLiteral("node"))) {
            const QJsonObject node = record.value(QStringLiteral("node")).toObject();
            nodes_.push_back({node.value(QStringLiteral("via")).toString() == QStringLiteral("event") ? Node::Via::event
                                                                                                    : Node::Via::state,
                              node.value(QStringLiteral("role")).toString(), node.value(QStringLiteral("name")).toString(),
                              node.value(QStringLiteral("description")).toString(),
                              node.value(QStringLiteral("focused")).toBool()});
        }
    }
}

std::vector<BusFocusReader::Node> BusFocusReader::heard() {
    if (!problem_.isEmpty()) return {};
    const int fence = ++fences_;
    process_.write(QStringLiteral("fence %1 %2\n").arg(QCoreApplication::applicationPid()).arg(fence).toUtf8());
    // The reader's call to this application is answered by this thread: wait
    // with its events processed.
    orra::testing::waitUntil([&] {
        readLines();
        return fenced_ >= fence || !problem_.isEmpty();
    });
    std::vector<Node> result;
    result.swap(nodes_);
    return result;
}

bool BusFocusReader::KeyDeliveries::eventFilter(QObject*, QEvent* event) {
    // Watching the target itself: the application's filters, the bridge's
    // among them, come first, so the key counts once it reached the target,
    // held back and delivered again or not.
    if (event->type() == QEvent::KeyRelease && static_cast<QKeyEvent*>(event)->key() == key) ++count;
    return false;
}

void BusFocusReader::pressKey(QWidget& target, Qt::Key key) {
    deliveries_.key = key;
    const int before = deliveries_.count;
    const QPointer<QWidget> receiver(&target);
    target.installEventFilter(&deliveries_);
    QTest::keyClick(&target, key);
    // A target gone meanwhile takes no key.
    orra::testing::waitUntil([&] { return deliveries_.count > before || !receiver; });
    if (receiver) receiver->removeEventFilter(&deliveries_);
    QCoreApplication::processEvents();
}

void BusFocusReader::waitUntilHeard(const std::function<void()>& moveFocus) {
    orra::testing::waitUntil([&] {
        moveFocus();
        QCoreApplication::processEvents();
        return !heard().empty() || !problem_.isEmpty();
    });
}

} // namespace orra::uitest
