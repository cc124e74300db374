#pragma once

#include <QString>

/**
 * Where a long table operation reports its progress: the main window's
 * status bar, a terminal, or nothing. StepProgress is called once per row;
 * the window's implementation advances the bar and lets pending events
 * through at most every ~30 ms, so it costs nothing measurable per row.
 */
class ProgressSink
{
public:
    virtual ~ProgressSink() = default;
    /** Starts (text, true, total) or ends ("", false, 0) the display. */
    virtual void SetProgress(const QString& text, bool show, int total) = 0;
    virtual void StepProgress() = 0;
    /**
     * The total arrives after the display started (it was counted beside the
     * work): the steps taken so far stay and count towards it.
     */
    virtual void SetProgressTotal(int total) { (void)total; }
    /** Lets pending events through without advancing the bar (a loop whose bar stands still). */
    virtual void KeepResponsive() {}
};

/** Ends the progress display however the work leaves (return or error). */
struct ProgressEnd
{
    ProgressSink& progress;
    ~ProgressEnd() { progress.SetProgress(QString(), false, 0); }
};

/** Reports nothing: for callers without a display (tests, the command-line tool). */
class NoProgress : public ProgressSink
{
public:
    void SetProgress(const QString&, bool, int) override {}
    void StepProgress() override {}
};
