#pragma once

#include "app/recovery_copy.h"
#include "app/recovery_schedule.h"
#include "options/part_ref_editor.h"

#include <QDateTime>
#include <QList>
#include <QString>

class TAppMod;
class UserInteraction;

/**
 * The recovery copy of a mapping's unsaved changes: while the editor holds
 * changed categories, a copy of those assignments in the mapping file's own
 * format ("Zuordnung-<key>.txt" in the recovery folder, one per mapping file)
 * follows them a moment after each change, so a crash or a killed program
 * loses at most the last seconds of work. The mapping file itself is never
 * written.
 *
 * Start offers a copy an earlier run left, then follows the editor: when
 * nothing is unsaved any more (saved, reset, read again) the copy is
 * removed. End removes it when the editor closes normally, whatever the user
 * chose to do with the changes. An editor that goes without closing (the
 * program is stopped) leaves the copy for its next opening, and writes the
 * last change first.
 *
 * The writes are a few hundred bytes: they run on the window's thread.
 */
class PartRefRecovery
{
public:
    /** The copy's name for a mapping file: "Zuordnung-" and a short key of its absolute path. */
    static QString CopyName(const QString& mappingFile);
    static const QString kExtension;

    /** Follows editor, whose mapping is open; the copy lies in app's recovery folder. */
    PartRefRecovery(TPartRefEditor& editor, const TAppMod& app, UserInteraction& ui);
    ~PartRefRecovery();
    PartRefRecovery(const PartRefRecovery&) = delete;
    PartRefRecovery& operator=(const PartRefRecovery&) = delete;

    /**
     * Takes the copy for this editor and offers what an earlier run left
     * (msgRecoverMapping): Restore puts the assignments back as unsaved
     * changes, Discard removes the copy. A copy that cannot be read is never
     * applied in part: it is kept aside and reported
     * (msgMappingRecoveryUnreadable). From then on the copy follows the
     * editor. False when the copy cannot be taken (another running program
     * holds it, or the folder cannot be made): the editor then works without.
     */
    bool Start();
    /** The editor closes normally: the copy is removed and nothing more is written. */
    void End();
    /** Writes the unsaved changes now, if the last one is not in the copy yet. */
    void Flush();

    bool Active() const { return m_armed && !m_ended; }
    RecoverySchedule& Schedule() { return m_schedule; }

    /**
     * The assignments a copy holds, read strictly: the header line and one
     * complete line of three values per assignment with a part code and an
     * empty qualifier. False with why when the text is anything else.
     */
    static bool ReadAssignments(const QByteArray& bytes, QList<PartAssignment>& assignments, QString& why);
    /** The copy's content for these assignments. */
    static QByteArray AssignmentsText(const QList<PartAssignment>& assignments);

private:
    void offer();
    void changed();
    void write(bool report);

    TPartRefEditor& m_editor;
    const TAppMod& m_app;
    UserInteraction& m_ui;
    QString m_mappingFile;
    RecoveryCopy m_copy;
    RecoverySchedule m_schedule;
    QDateTime m_lastChange;
    bool m_armed = false;
    bool m_ended = false;
    bool m_failureShown = false;
};
