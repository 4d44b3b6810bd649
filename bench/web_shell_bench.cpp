// The browser-hosted workspace's speed on the test page: launch to a loaded
// start page beside a bare web view loading the same page, the round trip of
// small invokes, and a 25 MB "read_text_file" beside the page's own fetch()
// of that file, and that answer again while a slow page request runs. Prints
// the figures; run offscreen
// (QT_QPA_PLATFORM=offscreen QTWEBENGINE_DISABLE_SANDBOX=1 as root).

#include "OrraStudio/app/web/OrraV4WebHostView.hpp"
#include "OrraStudio/app/web/OrraV6ShellCoordinator.hpp"
#include "OrraStudio/bridge/OrraV4PHPRuntime.hpp"
#include "testing/TestData.hpp"
#include "testing/WebPageScript.hpp"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

QVariant run(QWebEngineView& view, const QString& script) { return orra::testing::runInPage(view, script); }

// Milliseconds the page's async expression took, measured in the page; a
// failure ends the run with its text.
double pageTiming(QWebEngineView& view, const QString& body) {
    run(view, QStringLiteral("window.__ms = null; (async function () { var started = performance.now(); try { ") + body +
                  QStringLiteral("; window.__ms = performance.now() - started; } catch (e) { window.__ms = String(e); } })();"));
    for (;;) {
        const QVariant value = run(view, QStringLiteral("window.__ms"));
        if (value.typeId() == QMetaType::QString) {
            std::fprintf(stderr, "the page's work failed: %s\n", qPrintable(value.toString()));
            std::exit(1);
        }
        if (!value.isNull() && value.isValid()) return value.toDouble();
        QEventLoop loop;
        QTimer::singleShot(2, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

double loadTime(QWebEngineView& view, const QUrl& url) {
    QElapsedTimer timer;
    QEventLoop loop;
    QObject::connect(&view, &QWebEngineView::loadFinished, &loop, &QEventLoop::quit);
    timer.start();
    view.load(url);
    loop.exec();
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    setvbuf(stdout, nullptr, _IOLBF, 0); // each figure as soon as it is measured
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    const std::filesystem::path root = orra::testing::webTestData() / "webroot";
    setenv("VANTREL_V4_ROOT", root.c_str(), 1);

    orra::OrraV6ShellCoordinator shell({});
    shell.start();
    while (!shell.workspaceURL() && !shell.startupError()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (!shell.workspaceURL()) return 1;
    const QUrl url = *shell.workspaceURL();

    // A bare view on the same profile, with the credential, for the reference.
    std::vector<double> bare, hosted;
    for (int round = 0; round < 5; ++round) {
        QWebEngineView plain;
        plain.setPage(new QWebEnginePage(orra::OrraV4WebHostView::profile(), &plain));
        orra::OrraV4WebHostView::carryServerCredential(*plain.page(), *shell.phpRuntime());
        bare.push_back(loadTime(plain, url));

        QElapsedTimer timer;
        timer.start();
        orra::OrraV4WebHostView view(shell, url, {});
        QEventLoop loop;
        QObject::connect(&view, &QWebEngineView::loadFinished, &loop, &QEventLoop::quit);
        loop.exec();
        hosted.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    std::printf("start page load: bare view %.1f ms, workspace view %.1f ms (medians of 5)\n", median(bare),
                median(hosted));

    orra::OrraV4WebHostView view(shell, url, {});
    {
        QEventLoop loop;
        QObject::connect(&view, &QWebEngineView::loadFinished, &loop, &QEventLoop::quit);
        loop.exec();
    }
    pageTiming(view, QStringLiteral("await window.__TAURI__.core.invoke('set_dirty', { dirty: false })"));
    std::vector<double> trips;
    for (int i = 0; i < 200; ++i)
        trips.push_back(pageTiming(view, QStringLiteral("await window.__TAURI__.core.invoke('set_dirty', { dirty: true })")));
    std::printf("small invoke round trip: median %.2f ms over 200\n", median(trips));

    // A 25 MB text file inside the web root, so the page can fetch it too.
    const QString big = QString::fromStdString((root / "bench-25mb.txt").string());
    {
        QFile file(big);
        file.open(QIODevice::WriteOnly);
        const QByteArray line("0123456789,abcdefghij,klmnopqrst,uvwxyz0123,4567890abc\r\n");
        for (qint64 written = 0; written + line.size() <= 25 * 1000 * 1000; written += line.size()) file.write(line);
    }
    std::vector<double> bridge, fetch;
    for (int i = 0; i < 5; ++i) {
        bridge.push_back(pageTiming(view, QStringLiteral("var t = await window.__TAURI__.core.invoke('read_text_file', { path: %1 }); if (t.length < 1) throw 0")
                                              .arg(QString::fromStdString(nlohmann::json(big.toStdString()).dump()))));
        fetch.push_back(pageTiming(view, QStringLiteral("var t = await (await fetch('/bench-25mb.txt')).text(); if (t.length < 1) throw 0")));
    }
    std::printf("25 MB read_text_file: bridge %.1f ms, page fetch %.1f ms (medians of 5)\n", median(bridge),
                median(fetch));

    // The same answer while a page request of 8 s is under way: the answer's
    // fetch must not wait for it.
    const QString slow = QString::fromStdString((root / "bench-slow.php").string());
    {
        QFile file(slow);
        file.open(QIODevice::WriteOnly);
        file.write("<?php usleep(8000000); echo 'slow';\n");
    }
    std::vector<double> beside;
    for (int i = 0; i < 3; ++i) {
        beside.push_back(pageTiming(view, QStringLiteral("window.__slow = fetch('/bench-slow.php', { cache: 'no-store' }); "
                                                         "await new Promise(function (r) { setTimeout(r, 200); }); "
                                                         "var t = await window.__TAURI__.core.invoke('read_text_file', { path: %1 }); if (t.length < 1) throw 0")
                                              .arg(QString::fromStdString(nlohmann::json(big.toStdString()).dump()))) -
                         200);
        pageTiming(view, QStringLiteral("await window.__slow"));
    }
    QFile::remove(slow);
    QFile::remove(big);
    std::printf("25 MB read_text_file while a page request of 8 s runs: %.1f ms (median of 3)\n", median(beside));
    return 0;
}
