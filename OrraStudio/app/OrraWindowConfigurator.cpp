/*
 * Styles the top-level window that contains this zero-sized, invisible widget. schedule queues
 * configure on a zero-delay timer, so it runs after the current event has finished and after the
 * widget has been placed in its window. configure sets the title, removes the window's direct tool
 * bars and adds any missing title-bar buttons.
 */
#include "OrraStudio/app/OrraWindowConfigurator.hpp"

#include <QMainWindow>
#include <QTimer>
#include <QToolBar>

namespace orra {

OrraWindowConfigurator::OrraWindowConfigurator(QWidget* parent) : QWidget(parent) {
    // Takes no clicks, no focus and no room in a layout.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(0, 0);
    schedule();
}

void OrraWindowConfigurator::schedule() {
    QTimer::singleShot(0, this, [this] {
        QWidget* host = window();
        // window() returns this widget itself when no ancestor is a window.
        if (host == this || !host->isWindow()) return;
        configure(host);
    });
}

void OrraWindowConfigurator::configure(QWidget* window) {
    if (!window) return;
    window->setWindowTitle(QString::fromUtf8(kWindowTitle));
    if (auto* main = qobject_cast<QMainWindow*>(window)) {
        // Only direct children are removed; deleteLater lets a bar that is still busy finish
        // first.
        for (QToolBar* bar : main->findChildren<QToolBar*>(QString(), Qt::FindDirectChildrenOnly)) {
            main->removeToolBar(bar);
            bar->deleteLater();
        }
        main->setUnifiedTitleAndToolBarOnMac(false);
    }
    // The title bar's three buttons. Changing the flags re-creates the native
    // window (and hides it), so only when one is missing.
    const Qt::WindowFlags wanted = Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint;
    const Qt::WindowFlags flags = window->windowFlags();
    // Example: a window with title and close hints but no maximise hint fails this test and gets
    // all five hints. CustomizeWindowHint makes only the listed hints apply.
    if ((flags & wanted) != wanted) {
        const bool visible = window->isVisible();
        window->setWindowFlags(flags | Qt::CustomizeWindowHint | wanted);
        if (visible) window->show();
    }
}

} // namespace orra
