#pragma once

// Runs script in a web view's top document and waits for its value; for the
// web shell's tests and benchmark (header only: they link the web engine).

#include <QEventLoop>
#include <QTimer>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <memory>

namespace orra::testing {

// The script's value; invalid when none came within the time limit. A value
// that comes later finds the wait gone and is dropped.
inline QVariant runInPage(QWebEngineView& view, const QString& script, int limitMilliseconds = 10000) {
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
        loop.exec();
        wait->loop = nullptr;
    }
    return wait->result;
}

} // namespace orra::testing
