#include "OrraStudio/app/desktop/OrraQuitSignals.hpp"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace orra {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT};

// The pipe's write end, for the handler.
volatile sig_atomic_t writeEnd = -1;

void setHandler(void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : kSignals) ::sigaction(signal, &action, nullptr);
}

void onSignal(int signal) {
    const int saved = errno;
    const char number = static_cast<char>(signal);
    if (writeEnd >= 0) {
        ssize_t ignored = ::write(writeEnd, &number, 1);
        (void)ignored;
    }
    errno = saved;
}

} // namespace

OrraQuitSignals::OrraQuitSignals(std::function<void()> quit, QObject* parent) : QObject(parent), quit_(std::move(quit)) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return; // signals keep their default action
    readEnd_ = fds[0];
    writeEnd = fds[1];
    notifier_ = new QSocketNotifier(readEnd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &OrraQuitSignals::received);
    setHandler(onSignal);
}

OrraQuitSignals::~OrraQuitSignals() {
    if (readEnd_ < 0) return;
    setHandler(SIG_DFL);
    delete notifier_;
    const int written = writeEnd;
    writeEnd = -1;
    ::close(written);
    ::close(readEnd_);
}

void OrraQuitSignals::received() {
    char numbers[16];
    while (::read(readEnd_, numbers, sizeof numbers) > 0) {
    }
    setHandler(SIG_DFL);
    if (quit_) quit_();
}

} // namespace orra
