// A keystroke on the collection screen of a large field study (300 cases x 40
// items, without and with 200 MB of media), from the key to the repainted
// window: the key reaches the focused field, the state stores the edit and
// queues the draft, the screens refresh, and the pending paints run. Google
// Benchmark's CPU column is the GUI thread's own time per keystroke, which
// other load on the machine barely moves; the time column is the wall time;
// paints counts the widgets painted per key; first_ms is the first key's wall
// time, worst_ms and worst_cpu_ms the slowest key's. With whole:1 the whole window is
// also painted again after each key (the worst case: every widget redrawn).
// Keys alternate between "x" and Backspace, so the text never grows.
// BM_ChooseCase chooses a case in the case bar of a study of many media
// (300 cases, 6,000 or 60,000 photo artifacts) on the cases, artifacts and
// collection screens: the window's thread from the choice to the repainted
// window, wall and CPU time, mean and worst.
// Run offscreen: QT_QPA_PLATFORM=offscreen (set when unset).

#include "bench/NativeWindow.hpp"
#include "testing/LargeFieldStudy.hpp"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <memory>

namespace {

using namespace orra;

// The native window showing the field studio.
struct Studio : bench::NativeWindow {
    Studio() : NativeWindow(1280, 900) {}

    // The study, its first case chosen, on the collection screen.
    void open(bool withMedia) { open(orra::testing::largeFieldStudy(withMedia), OrraFieldScreen::collect); }
    void open(OrraFieldWorkspace study, OrraFieldScreen screen) {
        OrraStudioState& state = app->legacyState();
        study.activeCaseIndex = 0;
        state.setFieldWorkspaceStorage(std::move(study));
        state.setFieldStudioActive(true);
        state.setFieldScreen(screen);
        window->show();
        window->activateWindow();
        settle();
    }

    template <typename T> T* field(const QString& name) { return window->findChild<T*>(name); }

    // One key, pressed and released in the focused field, and whatever it sets off.
    void press(QWidget* target, Qt::Key key, const QString& text) {
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
        QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QApplication::sendEvent(target, &down);
        QApplication::sendEvent(target, &up);
        QCoreApplication::processEvents();
    }
};

using bench::milliseconds;

// Counts the paint events of a window's widgets.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* window) {
        window->installEventFilter(this);
        for (QWidget* widget : window->findChildren<QWidget*>()) widget->installEventFilter(this);
    }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

Studio& studio() {
    static Studio* instance = new Studio; // left to the process's end, as the application is
    return *instance;
}

// The field by its name on the collection screen: the case's group (the edit
// of the whole case), an item's numeric value (a rating) and the open answer
// (a multi-line field).
QWidget* fieldNamed(Studio& s, int which) {
    switch (which) {
    case 0: return s.field<QLineEdit>(QStringLiteral("collectGroup"));
    case 1: return s.field<QLineEdit>(QStringLiteral("rating:ITEM-0:value"));
    default: return s.field<QPlainTextEdit>(QStringLiteral("response:Q1"));
    }
}

void BM_CollectKeystroke(benchmark::State& state) {
    Studio& s = studio();
    s.open(state.range(1) != 0);
    QWidget* target = fieldNamed(s, static_cast<int>(state.range(0)));
    if (!target) {
        state.SkipWithError("field not found");
        return;
    }
    // In view, as the field a user types in is.
    for (QWidget* up = target->parentWidget(); up; up = up->parentWidget())
        if (auto* scroll = qobject_cast<QScrollArea*>(up)) scroll->ensureWidgetVisible(target);
    target->setFocus();
    if (auto* line = qobject_cast<QLineEdit*>(target)) line->end(false);
    if (auto* text = qobject_cast<QPlainTextEdit*>(target)) text->moveCursor(QTextCursor::End);
    s.settle();
    const bool wholeWindow = state.range(2) != 0;
    PaintCounter counter(s.window.get());
    bool typed = false;
    double first = -1, worst = 0, worstCPU = 0;
    for (auto _ : state) {
        const double wallBefore = milliseconds(CLOCK_MONOTONIC), cpuBefore = milliseconds(CLOCK_THREAD_CPUTIME_ID);
        QWidget* focused = QApplication::focusWidget() ? QApplication::focusWidget() : target;
        if (typed) s.press(focused, Qt::Key_Backspace, QString());
        else s.press(focused, Qt::Key_X, QStringLiteral("x"));
        if (wholeWindow) s.window->repaint();
        typed = !typed;
        const double wall = milliseconds(CLOCK_MONOTONIC) - wallBefore;
        if (first < 0) first = wall;
        worst = std::max(worst, wall);
        worstCPU = std::max(worstCPU, milliseconds(CLOCK_THREAD_CPUTIME_ID) - cpuBefore);
    }
    state.counters["paints"] = benchmark::Counter(counter.paints, benchmark::Counter::kAvgIterations);
    state.counters["first_ms"] = first;
    state.counters["worst_ms"] = worst;
    state.counters["worst_cpu_ms"] = worstCPU;
    s.app->legacyState().flushAreaWrites();
}
BENCHMARK(BM_CollectKeystroke)
    ->ArgNames({"field", "media", "whole"})
    ->ArgsProduct({{0, 1, 2}, {0, 1}, {0, 1}})
    ->Iterations(200)
    ->Unit(benchmark::kMillisecond);

void BM_ChooseCase(benchmark::State& state) {
    Studio& s = studio();
    const auto files = static_cast<std::size_t>(state.range(0));
    const OrraFieldScreen screens[] = {OrraFieldScreen::cases, OrraFieldScreen::artifacts, OrraFieldScreen::collect};
    s.open(orra::testing::manyMediaFieldStudy(files, 1100), screens[state.range(1)]);
    OrraStudioState& studioState = s.app->legacyState();
    std::int64_t next = 1;
    double total = 0, worst = 0, totalCPU = 0, worstCPU = 0;
    for (auto _ : state) {
        const double wallBefore = milliseconds(CLOCK_MONOTONIC), cpuBefore = milliseconds(CLOCK_THREAD_CPUTIME_ID);
        studioState.selectFieldCase(next); // what the case bar's choice calls
        next = (next + 37) % 300;
        QCoreApplication::processEvents();
        s.window->repaint();
        const double wall = milliseconds(CLOCK_MONOTONIC) - wallBefore;
        const double cpu = milliseconds(CLOCK_THREAD_CPUTIME_ID) - cpuBefore;
        total += wall;
        totalCPU += cpu;
        worst = std::max(worst, wall);
        worstCPU = std::max(worstCPU, cpu);
        state.PauseTiming();
        studioState.flushAreaWrites();
        state.ResumeTiming();
    }
    state.counters["mean_ms"] = total / static_cast<double>(state.iterations());
    state.counters["worst_ms"] = worst;
    state.counters["mean_cpu_ms"] = totalCPU / static_cast<double>(state.iterations());
    state.counters["worst_cpu_ms"] = worstCPU;
}
BENCHMARK(BM_ChooseCase)
    ->ArgNames({"media", "screen"})
    ->ArgsProduct({{6000, 60000}, {0, 1, 2}})
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) { return bench::runOffscreen(argc, argv); }
