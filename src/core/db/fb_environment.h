#pragma once

#include <QString>

#include <functional>

// The embedded Firebird engine keeps its shared lock files in a lock folder,
// /tmp/firebird on Linux unless FIREBIRD_LOCK names another. Once the server
// package is installed that folder belongs to the firebird user, so an
// ordinary user's process cannot open any database in local mode. These
// functions give such a process a private lock folder of its own. Two
// processes still cannot open the same database file at once: the engine
// locks the file itself, whatever lock folder each one uses.

/**
 * Gets this process ready for the embedded engine: when FIREBIRD_LOCK is not
 * set and the default lock folder cannot be used by this process, creates the
 * user's private lock folder (mode 0700) and sets FIREBIRD_LOCK to it. Call it
 * before the first database call (the engine reads the variable once); later
 * calls change nothing. Does nothing on Windows. The engine finds its plugins
 * without the FIREBIRD variable on the supported systems, so that one is left
 * alone. A folder that cannot be made is reported as a warning; opening a
 * database then fails with the engine's own message.
 */
void PrepareEmbeddedEngine();

/** The lock folder the engine uses when FIREBIRD_LOCK is not set. */
QString defaultFirebirdLockFolder();

/** The private lock folder of this user: "portelo-firebird-<uid>" beside the default one. */
QString privateFirebirdLockFolder();

/**
 * Whether this process can use folder as lock folder: an existing folder it
 * can write to, whose shared "fb_init" file (when present) it can read and
 * write; or a missing folder that the engine can create in its parent.
 */
bool firebirdLockFolderUsable(const QString& folder);

/**
 * The folder to set as FIREBIRD_LOCK, or empty when nothing needs setting:
 * a lock folder given by the environment (givenLock) is kept, a usable default
 * folder is kept, else the private folder is chosen.
 */
QString chooseFirebirdLockFolder(const QString& givenLock,
                                 const QString& defaultFolder,
                                 const QString& privateFolder,
                                 const std::function<bool(const QString&)>& usable);

/**
 * Creates folder with mode 0700, or checks an existing one: it must be a real
 * folder (not a link) owned by this user, and its mode is set to 0700 so no
 * other user can tamper with the lock files. False with a German reason in
 * error otherwise.
 */
bool makePrivateFirebirdLockFolder(const QString& folder, QString* error);

/**
 * The work of PrepareEmbeddedEngine with the two folders given: the folder it
 * set in FIREBIRD_LOCK, or empty when it set nothing. On failure error holds
 * the reason and nothing is set.
 */
QString prepareEmbeddedEngine(const QString& defaultFolder, const QString& privateFolder, QString* error);
