#pragma once

#include <QDateTime>
#include <QLockFile>
#include <QString>

#include <functional>
#include <memory>

class QIODevice;

/**
 * The folder of one installation's recovery copies for one user:
 * "Wiederherstellung/<user>-<key>/" in the data folder, where key stands for
 * the program folder and the user. A data folder shared by several
 * installations or users never mixes their copies.
 */
QString RecoveryFolderFor(const QString& dataFolder, const QString& programFolder, const QString& userName);

/** What a recovery copy holds, as the next start tells the user. */
struct RecoveryCopyInfo
{
    /** When the last change the copy holds was made. */
    QDateTime changed;
    /** Parts of a list, assignments of a mapping. */
    qint64 items = 0;
    /** The user's file the work belongs to; empty when it was never saved. */
    QString belongsTo;
};

/**
 * A recovery copy of unsaved work: the work's own file format in one of two
 * data files ("<name>-1.<ext>", "<name>-2.<ext>") and a small index
 * "<name>.json" naming the current one with its size and SHA-256 sum.
 *
 * A write fills the data file not named by the index (written beside it and
 * renamed, flushed to disk), then replaces the index the same way: a program
 * killed or a power cut at any moment leaves the previous copy or the new
 * one, each whole, and a data file that does not match its index is never
 * taken for a copy.
 *
 * One program works with a copy at a time: Claim takes a lock beside it for
 * the object's life, so a second program of the same user and installation
 * (which the single-instance rule normally prevents) never takes it over.
 * Write may run on another thread; the caller never runs two operations of
 * one object at once.
 */
class RecoveryCopy
{
public:
    enum class State
    {
        None,      ///< no copy
        Present,   ///< a whole copy: dataFile holds it
        Unreadable ///< something is there but it is not a whole copy
    };
    struct Found
    {
        State state = State::None;
        RecoveryCopyInfo info;
        QString dataFile;
        /** Why an unreadable copy is not taken (German, for the user). */
        QString fault;
    };

    RecoveryCopy(const QString& folder, const QString& name, const QString& extension);
    ~RecoveryCopy();
    RecoveryCopy(const RecoveryCopy&) = delete;
    RecoveryCopy& operator=(const RecoveryCopy&) = delete;

    /**
     * Creates the folder (for the user alone) and takes the copy's lock.
     * False when the folder cannot be made or another running program holds
     * the lock; why then says it. A lock left by a program that is gone is
     * taken over.
     */
    bool Claim(QString* why = nullptr);
    bool Claimed() const { return m_lock != nullptr; }

    /**
     * Writes a new copy: content fills the data file in the work's format.
     * Throws AppError (WriteError when the disk is full) and leaves the
     * previous copy when that fails.
     */
    void Write(const std::function<void(QIODevice&)>& content, const RecoveryCopyInfo& info);

    /**
     * The copy on disk, its data checked against the index. Leftovers that
     * are no copy (a data file no index names, an index whose data file is
     * gone) are removed on the way.
     */
    Found Find();

    /**
     * Moves an unreadable copy out of the way under a name with
     * "-unlesbar-" and the time ("Exportliste-unlesbar-20261214-204615.dat")
     * and returns where it is now; the rest of the copy is removed. Empty
     * when there was nothing to keep.
     */
    QString KeepAside();

    /** Removes the copy (data files first, the index last). */
    void Remove();

    /** Whether anything of the copy is on disk. */
    bool Exists() const;

    QString IndexFile() const;
    QString DataFile(int slot) const;

private:
    int currentSlot() const;
    /** Half-written files of a write that was cut off (the new data beside the old name). */
    void removeCutOffWrites() const;

    QString m_folder;
    QString m_name;
    QString m_extension;
    int m_slot = 0; // the data file the index names: 1 or 2, 0 when unknown or none
    std::unique_ptr<QLockFile> m_lock;
};
