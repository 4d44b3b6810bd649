#pragma once

// Runs script in a web view's top document and waits for its value; for the
// web shell's tests and benchmark (header only: they link the web engine).

#include "testing/Waiting.hpp"

#include <nlohmann/json.hpp>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <algorithm>
#include <memory>
#include <optional>

namespace orra::testing {

// The script's value (invalid for undefined); none when it did not come
// within the limit or the view went meanwhile (a failure that takes the view
// away ends the wait). A value that comes later finds the wait gone and is
// dropped.
inline std::optional<QVariant> pageValue(QWebEngineView& view, const QString& script,
                                         int limitMilliseconds = kWaitLimitMilliseconds) {
    struct Wait {
        QVariant result;
        bool done = false;
        QEventLoop* loop = nullptr;
    };
    auto wait = std::make_shared<Wait>();
    view.page()->runJavaScript(script, QWebEngineScript::MainWorld, [wait](const QVariant& value) {
        wait->result = value;
        wait->done = true;
        if (wait->loop) wait->loop->quit();
    });
    if (!wait->done) {
        QEventLoop loop;
        wait->loop = &loop;
        QTimer::singleShot(limitMilliseconds, &loop, &QEventLoop::quit);
        QObject::connect(&view, &QObject::destroyed, &loop, &QEventLoop::quit);
        loop.exec();
        wait->loop = nullptr;
    }
    if (!wait->done) return std::nullopt;
    return wait->result;
}

// The script's value; invalid when none came within the limit (pageValue).
inline QVariant runInPage(QWebEngineView& view, const QString& script, int limitMilliseconds = kWaitLimitMilliseconds) {
    return pageValue(view, script, limitMilliseconds).value_or(QVariant());
}

// How long one probe of waitForValue is waited for before it is sent again.
inline constexpr int kProbeMilliseconds = 2000;

// Polls until the page expression is neither null nor undefined; its JSON
// (discarded when none came within the time, or the view went).
inline nlohmann::json waitForValue(QWebEngineView& view, const QString& expression,
                                    int milliseconds = kWaitLimitMilliseconds) {
    QElapsedTimer timer;
    timer.start();
    const QString probe = QStringLiteral("(function(){var v=(") + expression +
                          QStringLiteral(");return v===undefined||v===null?'':JSON.stringify(v);})()");
    const QPointer<QWebEngineView> alive(&view);
    while (alive && timer.elapsed() < milliseconds) {
        // Each probe for a while at most, within what is left of the limit: a
        // probe the document took along as it was replaced is never answered,
        // and a page that no longer runs script (its renderer held) ends the
        // wait at the limit too.
        const int left = static_cast<int>(std::clamp<qint64>(milliseconds - timer.elapsed(), 1, kProbeMilliseconds));
        const QString text = runInPage(view, probe, left).toString();
        if (!text.isEmpty()) return nlohmann::json::parse(text.toStdString());
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return nlohmann::json(nlohmann::json::value_t::discarded);
}

} // namespace orra::testing
