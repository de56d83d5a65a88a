#pragma once
#include "shell/Operation.h"

#include <QElapsedTimer>
#include <QString>
#include <array>
#include <csignal>

class CliSession;

// What the download and erase commands share.

// Connects to the instrument and checks that it holds slots up to lastSlot
// (0: no check). ExitOk, or the failure status with its message shown.
int ConnectForSlots(CliSession& session, int lastSlot);

// Status panel 1 on the terminal: the progress line rewritten in place (a
// few times a second at most) when stderr is a terminal; nothing otherwise.
class TerminalProgress : public OperationObserver {
public:
    TerminalProgress();
    ~TerminalProgress() override;
    void statusText(int panel, const QString& text) override;
    // Ends the line in progress.
    void finish();

private:
    void write(const QString& text);
    bool terminal_;
    bool lineOpen_ = false;
    QString pending_;
    QElapsedTimer sinceWrite_;
};

// The signals that stop a run: Ctrl-C (SIGINT), a service manager's stop
// (SIGTERM) and the end of the terminal's session (SIGHUP).
inline constexpr std::array<int, 3> StopSignals = {SIGINT, SIGTERM, SIGHUP};

// A stop signal requests the cancel of the running work instead of ending
// the program, for as long as the object lives: the work stops at its next
// safe point, the instrument's schedule is resumed, and the command reports
// and exits as after a cancel.
class InterruptCancels {
public:
    explicit InterruptCancels(CancelToken& token);
    ~InterruptCancels();
    InterruptCancels(const InterruptCancels&) = delete;
    InterruptCancels& operator=(const InterruptCancels&) = delete;

private:
    std::array<struct sigaction, StopSignals.size()> previous_{};
};
