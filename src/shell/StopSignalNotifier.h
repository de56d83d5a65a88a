#pragma once
#include <QObject>
#include <QSocketNotifier>

#include <array>
#include <csignal>
#include <memory>

// Turns a stop signal from outside the program (SIGTERM from a service
// manager or a shutdown, SIGHUP at the end of the session) into a Qt signal
// on the event loop, so the window closes as when the user closes it: what
// runs is cancelled at its next safe point, the instrument's schedule is
// resumed and the window's state saved. One object at a time; the previous
// handlers come back when it goes. A stop that comes before startDelivering()
// (while the window is being built) waits and is delivered then.
class StopSignalNotifier : public QObject {
    Q_OBJECT
public:
    explicit StopSignalNotifier(QObject* parent = nullptr);
    ~StopSignalNotifier() override;
    StopSignalNotifier(const StopSignalNotifier&) = delete;
    StopSignalNotifier& operator=(const StopSignalNotifier&) = delete;

    static constexpr std::array<int, 2> Signals = {SIGTERM, SIGHUP};

    // From now on stopRequested is emitted, a waiting stop first.
    void startDelivering();

Q_SIGNALS:
    // signalNumber is the signal that arrived (SIGTERM or SIGHUP).
    void stopRequested(int signalNumber);

private:
    void readSignal();

    std::array<int, 2> pipe_{-1, -1};   // written by the handler, read on the event loop
    std::unique_ptr<QSocketNotifier> notifier_;
    std::array<struct sigaction, Signals.size()> previous_{};
};
