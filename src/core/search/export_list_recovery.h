#pragma once

#include "app/recovery_copy.h"
#include "app/recovery_schedule.h"
#include "table/table_image.h"

#include <QObject>
#include <QString>

#include <functional>
#include <future>

class TMemTable;
struct ExportListDocument;

/**
 * The recovery copy of the export list: while the list holds changes that
 * are not saved, a copy in the list file format ("Exportliste" in the
 * recovery folder) follows it a moment after each change, so a crash, a
 * killed program or a power cut loses at most the last seconds of work. The
 * user's own list file is never written.
 *
 * The window tells it about every change of the list or of its document
 * (Update). The copy is taken in one quick pass over the records on the
 * window's thread (into memory kept from the last copy) and written on
 * another, so a long list does not make the window stutter; a change during a write is written after it. While busy()
 * says a long operation is changing the list, nothing is taken.
 *
 * Until Arm, the copy found on disk is left as it is: the start offers it
 * first (Find, KeepAside, Discard). Saving, emptying or opening the list
 * removes the copy (the list is no longer unsaved); End removes it when the
 * program ends normally; Flush writes the last change when the program is
 * stopped without closing.
 */
class ExportListRecovery
{
public:
    /** The copy's name in the recovery folder. */
    static const QString kCopyName;

    ExportListRecovery(TMemTable& list,
                       const ExportListDocument& document,
                       const QString& folder,
                       std::function<bool()> busy);
    ~ExportListRecovery();
    ExportListRecovery(const ExportListRecovery&) = delete;
    ExportListRecovery& operator=(const ExportListRecovery&) = delete;

    /** Takes the copy for this program; without it nothing is found or written (RecoveryCopy::Claim). */
    bool Claim(QString* why = nullptr) { return m_copy.Claim(why); }
    bool Claimed() const { return m_copy.Claimed(); }

    /** The copy an earlier run left; State::None while not claimed. */
    RecoveryCopy::Found Find();
    /** Moves an unreadable copy aside and returns where it is (RecoveryCopy::KeepAside). */
    QString KeepAside();
    /** The user does not want the copy back: it is removed. */
    void Discard();

    /** From now on the copy follows the list. */
    void Arm();
    /** The list or its document changed: schedules a write, or removes the copy when nothing is unsaved. */
    void Update();
    /** Writes the last change now, if it is not in the copy yet, and waits for it (the program is stopped). */
    void Flush();
    /** The program ends normally: the copy is removed and nothing more is written. */
    void End();

    /**
     * Called after each write with an empty text, or with why the copy could
     * not be written (the previous copy then stays).
     */
    void SetOnWritten(std::function<void(const QString& fault)> handler) { m_onWritten = std::move(handler); }
    RecoverySchedule& Schedule() { return m_schedule; }

    /** What the writes cost, for the benchmark. */
    struct Figures
    {
        int writes = 0;
        /** Time the window's thread spent taking the last copy, in milliseconds. */
        double lastTakeMs = 0;
        /** Time the last write took on the other thread, in milliseconds. */
        double lastWriteMs = 0;
        /** Change count of the list that the copy on disk holds. */
        quint64 writtenChange = 0;
    };
    const Figures& WriteFigures() const { return m_figures; }
    /** Whether a write runs on the other thread. */
    bool Writing() const { return m_running.valid(); }

private:
    struct Result
    {
        QString fault;
        double ms = 0;
        bool reserved = false; // room was made for the image; nothing was written yet
    };

    bool unsaved() const;
    void write();
    /**
     * Takes the result of the running write, waiting for it when needed;
     * with goOn a change that came meanwhile (or the write room was made
     * for) is written next.
     */
    void collect(bool goOn = true);
    void removeCopy();

    TMemTable& m_list;
    const ExportListDocument& m_document;
    std::function<bool()> m_busy;
    RecoveryCopy m_copy;
    RecoverySchedule m_schedule;
    TableImage m_image; // the list as the running or last write took it; its memory is reused
    QObject m_context; // receives the end of a write on the window's thread
    std::future<Result> m_running;
    std::function<void(const QString&)> m_onWritten;

    bool m_armed = false;
    bool m_ended = false;
    bool m_onDisk = true; // until Arm nothing is known, so the first save removes what may be there
    bool m_again = false; // a change came while a write ran
    quint64 m_seen = 0;    // change count at the last Update
    quint64 m_writing = 0; // change count of the running write
    QDateTime m_lastChange;
    Figures m_figures;
};

/**
 * The question of the next start about a copy found: format (msgRecoverList)
 * with the number of parts, when it was last changed ("14.12.2026 um 20:46
 * Uhr") and fileText (msgRecoverListFile with the file, or noFileText).
 */
QString ListRecoveryQuestion(const QString& format,
                             const QString& fileFormat,
                             const QString& noFileText,
                             const RecoveryCopyInfo& info);
