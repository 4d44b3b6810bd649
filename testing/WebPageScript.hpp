#pragma once

// Runs script in a web view's top document and waits for its value; for the
// web shell's tests and benchmark (header only: they link the web engine).

#include <QEventLoop>
#include <QTimer>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

namespace orra::testing {

// The script's value; invalid when none came within 10 s.
inline QVariant runInPage(QWebEngineView& view, const QString& script) {
    QVariant result;
    bool done = false;
    QEventLoop loop;
    view.page()->runJavaScript(script, QWebEngineScript::MainWorld, [&](const QVariant& value) {
        result = value;
        done = true;
        loop.quit();
    });
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    if (!done) loop.exec();
    return result;
}

} // namespace orra::testing
