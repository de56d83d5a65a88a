#include "StopSignalNotifier.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {
// The write end of the live notifier's pipe; the handler may only write to it.
std::atomic<int> signalPipe{-1};

void forwardSignal(int signalNumber)
{
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signalNumber);
    if (const int fd = signalPipe.load(); fd >= 0)
        [[maybe_unused]] const ssize_t written = ::write(fd, &number, 1);
    errno = saved;
}
} // namespace

StopSignalNotifier::StopSignalNotifier(QObject* parent) : QObject(parent)
{
    if (::pipe2(pipe_.data(), O_CLOEXEC | O_NONBLOCK) != 0)
        return;   // no pipe: the signals keep their default, which ends the program
    notifier_ = std::make_unique<QSocketNotifier>(pipe_[0], QSocketNotifier::Read);
    notifier_->setEnabled(false);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &StopSignalNotifier::readSignal);
    signalPipe.store(pipe_[1]);
    struct sigaction action{};
    action.sa_handler = forwardSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < Signals.size(); ++i)
        sigaction(Signals[i], &action, &previous_[i]);
}

StopSignalNotifier::~StopSignalNotifier()
{
    if (!notifier_)
        return;
    for (std::size_t i = 0; i < Signals.size(); ++i)
        sigaction(Signals[i], &previous_[i], nullptr);
    signalPipe.store(-1);
    notifier_.reset();
    ::close(pipe_[0]);
    ::close(pipe_[1]);
}

void StopSignalNotifier::startDelivering()
{
    if (notifier_)
        notifier_->setEnabled(true);
}

void StopSignalNotifier::readSignal()
{
    unsigned char number = 0;
    while (::read(pipe_[0], &number, 1) == 1)
        Q_EMIT stopRequested(number);
}
