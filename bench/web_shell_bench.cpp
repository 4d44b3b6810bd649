// The browser-hosted workspace's speed on the test page: launch to a loaded
// start page beside a bare web view loading the same page, the round trip of
// small invokes, and a 25 MB "read_text_file" beside the page's own fetch()
// of that file, and that answer again while a slow page request runs; the
// window thread's longest turn while the page only waits (the reference),
// saves a project of 70,000 rows (52 MB of JSON), posts bursts of saves
// whose requests are each just under 1 MB or just under 64 KB, saves and
// opens one of 20,000 rows (15 MB), reads an 11.6 MB survey, and asks pellix through
// "apple_call" for OCR of a 6-page scanned PDF and for the text of a
// 200-page PDF (pellix from the build's resources folder); then how soon a
// save of a study's project is counted after its call, and the close of a
// page that saves such a project at pagehide after a second of its own
// work (its length, the save landed, the window's longest turn). Prints the
// figures; run offscreen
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
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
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

// The window thread's longest turn while it runs: the longest gap between
// two ticks of a 1 ms timer on that thread, with the CPU time the thread
// spent in that gap (what the machine's load moves least), in milliseconds.
class WindowTurns {
public:
    WindowTurns() {
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
        timer_.start(1);
        last_ = clock::now();
        lastCPU_ = threadCPUMilliseconds();
    }
    double longestMilliseconds() const { return longest_; }
    double longestCPUMilliseconds() const { return longestCPU_; }

private:
    using clock = std::chrono::steady_clock;
    static double threadCPUMilliseconds() {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
    }
    void tick() {
        const auto now = clock::now();
        const double cpu = threadCPUMilliseconds();
        const double gap = std::chrono::duration<double, std::milli>(now - last_).count();
        if (gap > longest_) {
            longest_ = gap;
            longestCPU_ = cpu - lastCPU_;
        }
        last_ = now;
        lastCPU_ = cpu;
    }
    QTimer timer_;
    clock::time_point last_;
    double lastCPU_ = 0;
    double longest_ = 0;
    double longestCPU_ = 0;
};

// A PDF of A4 pages of printed lines: as text, or when `scanned` as one
// picture of the lines per page at 200 dpi, with no text layer (what a
// scanner gives, so only OCR reads it).
void writeLinesPDF(const QString& path, int pages, bool scanned) {
    static const char* const words[] = {"harbour", "crew", "shift", "tide", "weather", "safety", "routine",
                                        "radio", "briefing", "rota", "notice", "trust", "master", "night"};
    constexpr int linesPerPage = 40;
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setResolution(72); // painter units are points
    QPainter page(&writer);
    for (int number = 0; number < pages; ++number) {
        if (number > 0) writer.newPage();
        const auto line = [&](int index) {
            QString text = QStringLiteral("%1.%2").arg(number + 1).arg(index + 1);
            for (int word = 0; word < 11; ++word) text += QLatin1Char(' ') + QLatin1String(words[(number * 31 + index * 7 + word * 3) % 14]);
            return text;
        };
        if (!scanned) {
            page.setFont(QFont(QStringLiteral("DejaVu Serif"), 11));
            for (int index = 0; index < linesPerPage; ++index) page.drawText(QPointF(56, 60 + index * 18), line(index));
            continue;
        }
        constexpr double dpi = 200, scale = dpi / 72;
        QImage picture(static_cast<int>(595 * scale), static_cast<int>(842 * scale), QImage::Format_RGB32);
        picture.fill(Qt::white);
        {
            QPainter ink(&picture);
            QFont font(QStringLiteral("DejaVu Serif"));
            font.setPixelSize(static_cast<int>(11 * scale));
            ink.setFont(font);
            ink.setPen(Qt::black);
            for (int index = 0; index < linesPerPage; ++index)
                ink.drawText(QPointF(56 * scale, (60 + index * 18) * scale), line(index));
        }
        page.drawImage(QRectF(0, 0, 595, 842), picture.convertToFormat(QImage::Format_Grayscale8));
    }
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

    // ORRA_WEB_BENCH_WINDOW_ONLY=1: only the window thread's turns below.
    const bool windowOnly = std::getenv("ORRA_WEB_BENCH_WINDOW_ONLY") != nullptr;
    // A bare view on the same profile, with the credential, for the reference.
    std::vector<double> bare, hosted;
    for (int round = 0; round < (windowOnly ? 0 : 5); ++round) {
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
    if (!windowOnly)
        std::printf("start page load: bare view %.1f ms, workspace view %.1f ms (medians of 5)\n", median(bare),
                    median(hosted));

    orra::OrraV4WebHostView view(shell, url, {});
    {
        QEventLoop loop;
        QObject::connect(&view, &QWebEngineView::loadFinished, &loop, &QEventLoop::quit);
        loop.exec();
    }
    pageTiming(view, QStringLiteral("await window.__TAURI__.core.invoke('set_dirty', { dirty: false })"));
    if (!windowOnly) {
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
    }

    // The window's thread while the page saves and opens a project of 20,000
    // rows, reads an 11.6 MB survey and has pellix read two PDFs: each
    // command's page time, and the longest turn of the window's thread during
    // it (3 runs each).
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "orra-web-shell-bench";
    std::filesystem::create_directories(folder);
    const QString projectPath = QString::fromStdString(nlohmann::json((folder / "project.json").string()).dump());
    run(view, QStringLiteral(
                  "window.__project = { title: 'Harbour crews', variables: [], rows: [] };"
                  "for (var i = 0; i < 20000; i++) { var row = { id: 'case-' + i, age: 18 + i % 60, group: 'G' + (i % 4) };"
                  "  for (var q = 0; q < 12; q++) row['q' + q] = (i * 7 + q) % 5 + 1;"
                  "  row.answer = 'The night shift changed how the crew talked about safety, and the weather made it worse. ' +"
                  "    'We kept to the harbour routine but asked for more notice before the tides turned. Case ' + i + '.';"
                  "  row.note = 'Follow-up interview planned for week ' + (i % 52) + '; consent on file.';"
                  "  row.summary = 'Talked about the crew, the harbour master, the tides and the new rota; ' +"
                  "    'trusts the older hands more than the new radio system, and wants the briefings kept short. ' +"
                  "    'Coded: trust, routine, communication, weather. Reviewed by the second coder in round ' + (i % 3) + '.';"
                  "  row.coder = { initials: 'AM', codes: ['trust', 'routine', 'communication'], confidence: (i % 10) / 10 };"
                  "  window.__project.rows.push(row); }"
                  "JSON.stringify(window.__project).length"));
    const QString survey = QString::fromStdString((folder / "survey-11mb.csv").string());
    {
        QFile file(survey);
        file.open(QIODevice::WriteOnly);
        file.write("id,age,group,q1,q2,q3,q4,q5,answer\n");
        const QByteArray line("R_0001,34,Crew,1,2,3,4,5,\"The night shift changed how the crew talked about safety, and the weather made it worse.\"\n");
        for (qint64 written = 0; written + line.size() <= 11600 * 1000; written += line.size()) file.write(line);
    }
    const QString surveyPath = QString::fromStdString(nlohmann::json(survey.toStdString()).dump());
    // pellix's work: each answer is checked, so a pellix that cannot read
    // the files ends the run rather than a failure being timed.
    const std::string scan = (folder / "scan-6.pdf").string(), text = (folder / "text-200.pdf").string();
    writeLinesPDF(QString::fromStdString(scan), 6, true);
    writeLinesPDF(QString::fromStdString(text), 200, false);
    const struct {
        const char* name;
        QString body;
    } commands[] = {
        {"project_save (20,000 rows)", QStringLiteral("await window.__TAURI__.core.invoke('project_save', { path: %1, project: window.__project })").arg(projectPath)},
        {"project_open (20,000 rows)", QStringLiteral("var p = await window.__TAURI__.core.invoke('project_open', { path: %1 }); if (p.rows.length !== 20000) throw 0").arg(projectPath)},
        {"read_text_file (11.6 MB)", QStringLiteral("var t = await window.__TAURI__.core.invoke('read_text_file', { path: %1 }); if (t.length < 1) throw 0").arg(surveyPath)},
        {"apple_call vision.ocr (6 scanned pages)",
         QStringLiteral("var r = await window.__TAURI__.core.invoke('apple_call', { op: 'vision.ocr', args: { path: %1 } }); "
                        "if (r.lines < 6 * 30 || r.text.indexOf('harbour') < 0) throw 'OCR read ' + JSON.stringify(r).slice(0, 200)")
             .arg(QString::fromStdString(nlohmann::json(scan).dump()))},
        {"apple_call pdf.extract (200 pages)",
         QStringLiteral("var r = await window.__TAURI__.core.invoke('apple_call', { op: 'pdf.extract', args: { path: %1 } }); "
                        "if (r.pages !== 200 || r.text.indexOf('200.40') < 0) throw 'text read ' + JSON.stringify(r).slice(0, 200)")
             .arg(QString::fromStdString(nlohmann::json(text).dump()))},
    };
    // The reference: the window's thread while the page only waits a second.
    for (int i = 0; i < 3; ++i) {
        WindowTurns turns;
        pageTiming(view, QStringLiteral("await new Promise(function (done) { setTimeout(done, 1000); })"));
        std::printf("idle (1 s): window thread's longest turn %.1f ms (its CPU %.1f ms)\n", turns.longestMilliseconds(),
                    turns.longestCPUMilliseconds());
    }
    // A 52 MB request: the project of 20,000 rows three and a half times over.
    run(view, QStringLiteral("window.__large = { title: 'Harbour crews', variables: [], rows: [] };"
                             "for (var k = 0; k < 70000; k++) window.__large.rows.push(window.__project.rows[k % 20000]);"
                             "JSON.stringify(window.__large).length"));
    for (int i = 0; i < 3; ++i) {
        WindowTurns turns;
        const double page = pageTiming(view, QStringLiteral("await window.__TAURI__.core.invoke('project_save', { path: %1, project: window.__large })").arg(projectPath));
        std::printf("project_save (70,000 rows, %.1f MB): page %.1f ms, window thread's longest turn %.1f ms (its CPU %.1f ms)\n",
                    static_cast<double>(std::filesystem::file_size(folder / "project.json")) / 1e6, page,
                    turns.longestMilliseconds(), turns.longestCPUMilliseconds());
    }
    run(view, QStringLiteral("window.__large = null;"));
    // Bursts of saves posted at once, each request just under a size: 40 of
    // just under 1,048,576 characters (the size at which requests used to
    // leave the channel) and 400 of just under 65,536 (the size at which they
    // leave it now).
    const struct {
        int count, characters;
    } bursts[] = {{40, 1'040'000}, {400, 65'000}};
    for (const auto& burst : bursts) {
        const QString request = QStringLiteral("JSON.stringify({ id: '00000000-0000-0000-0000-000000000000', command: "
                                               "'project_save', args: { path: %1, project: window.__burst }, token: '%2' }).length")
                                    .arg(projectPath, QString(64, QLatin1Char('0')));
        const int characters =
            run(view, QStringLiteral("window.__burst = { title: 'Harbour crews', variables: [], rows: [] };"
                                     "var k = 0; while (%1 < %2) window.__burst.rows.push(window.__project.rows[k++ % 20000]);"
                                     "window.__burst.rows.pop(); %1")
                          .arg(request)
                          .arg(burst.characters))
                .toInt();
        for (int i = 0; i < 3; ++i) {
            WindowTurns turns;
            const double page = pageTiming(
                view, QStringLiteral("var saves = []; for (var n = 0; n < %2; n++) saves.push(window.__TAURI__.core.invoke("
                                     "'project_save', { path: %1, project: window.__burst })); await Promise.all(saves)")
                          .arg(projectPath)
                          .arg(burst.count));
            std::printf("%d project_save at once (requests of %d characters): page %.1f ms, window thread's longest turn "
                        "%.1f ms (its CPU %.1f ms)\n",
                        burst.count, characters, page, turns.longestMilliseconds(), turns.longestCPUMilliseconds());
        }
    }
    run(view, QStringLiteral("window.__burst = null;"));
    for (const auto& command : commands) {
        for (int i = 0; i < 3; ++i) {
            WindowTurns turns;
            const double page = pageTiming(view, command.body);
            std::printf("%s: page %.1f ms, window thread's longest turn %.1f ms (its CPU %.1f ms)\n", command.name, page,
                        turns.longestMilliseconds(), turns.longestCPUMilliseconds());
        }
    }
    std::printf("saved project: %.1f MB\n", static_cast<double>(std::filesystem::file_size(folder / "project.json")) / 1e6);

    // A save called just before a quit: how long after the call the
    // application counts it (the quit asks from then on), and how long until
    // its text, built and sent, is at the router.
    const QString projectRows = QStringLiteral(
        "window.__rows = function (count) { var rows = []; for (var k = 0; k < count; k++) rows.push(window.__project.rows[k % 20000]);"
        " return { title: 'Harbour crews', variables: [], rows: rows }; };");
    run(view, projectRows);
    for (const int rows : {20000, 55000, 75000}) {
        run(view, QStringLiteral("window.__called = window.__rows(%1); JSON.stringify(window.__called).length").arg(rows));
        for (int i = 0; i < 3; ++i) {
            QElapsedTimer timer;
            view.page()->runJavaScript(QStringLiteral("window.__TAURI__.core.invoke('project_save', { path: %1, project: window.__called });").arg(projectPath));
            timer.start();
            double counted = -1, atRouter = -1;
            while (shell.bridge().savesUnderWay() == 0) {
                if (counted < 0 && shell.savesUnderWay() > 0) counted = static_cast<double>(timer.nsecsElapsed()) / 1e6;
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 1);
            }
            atRouter = static_cast<double>(timer.nsecsElapsed()) / 1e6;
            while (shell.savesUnderWay() > 0) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 1);
            std::printf("project_save called (%d rows, %.1f MB): counted %.1f ms after the call, at the router %.1f ms after it\n",
                        rows, static_cast<double>(std::filesystem::file_size(folder / "project.json")) / 1e6, counted, atRouter);
        }
    }
    run(view, QStringLiteral("window.__called = null;"));

    // The close of a page that saves its project as it goes (at pagehide),
    // after a second of its own work: from the close until its end, whether
    // the save landed, and the window thread's longest turn meanwhile.
    for (const int rows : {20000, 55000}) {
        for (int i = 0; i < 3; ++i) {
            std::filesystem::remove(folder / "closing.json");
            orra::OrraV4WebHostView closing(shell, url, {});
            {
                QEventLoop loop;
                QObject::connect(&closing, &QWebEngineView::loadFinished, &loop, &QEventLoop::quit);
                loop.exec();
            }
            run(closing, QStringLiteral("window.__TAURI__.core.invoke('set_dirty', { dirty: false });"));
            run(closing, QStringLiteral("window.__project = { rows: [] }; for (var i = 0; i < 20000; i++) window.__project.rows.push("
                                        "{ id: 'case-' + i, answer: 'The night shift changed how the crew talked about safety. ' +"
                                        " 'We kept to the harbour routine but asked for more notice before the tides turned. Case ' + i + '.'," 
                                        " summary: 'Talked about the crew, the harbour master, the tides and the new rota; trusts the older hands "
                                        "more than the new radio system, and wants the briefings kept short.', q: [1, 2, 3, 4, 5, 1, 2, 3, 4, 5, 1, 2] });") +
                                 projectRows +
                                 QStringLiteral("var saved = window.__rows(%1); window.addEventListener('pagehide', function () {"
                                                " for (var until = Date.now() + 1000; Date.now() < until;) {}"
                                                " window.__TAURI__.core.invoke('project_save', { path: %2, project: saved }); });")
                                     .arg(rows)
                                     .arg(QString::fromStdString(nlohmann::json((folder / "closing.json").string()).dump())));
            WindowTurns turns;
            QElapsedTimer timer;
            timer.start();
            closing.closePage();
            while (!(closing.pageClosed() && closing.pendingRequests().total == 0 && shell.bridge().savesUnderWay() == 0))
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
            const double took = static_cast<double>(timer.nsecsElapsed()) / 1e6;
            const bool landed = std::filesystem::exists(folder / "closing.json");
            const double landedMB = landed ? static_cast<double>(std::filesystem::file_size(folder / "closing.json")) / 1e6 : 0;
            std::printf("close with a save at pagehide after 1 s of the page's work (%d rows): the close ends after %.1f ms, "
                        "%.1f MB landed, window thread's longest turn %.1f ms (its CPU %.1f ms)\n",
                        rows, took, landedMB, turns.longestMilliseconds(), turns.longestCPUMilliseconds());
        }
    }
    std::filesystem::remove_all(folder);
    return 0;
}
