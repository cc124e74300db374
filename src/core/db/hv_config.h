#pragma once

#include "db/fb_database.h"

#include <QString>

#include <memory>

class TFbStoredProc;

/**
 * Reads numbered configuration entries of the parts database. Two mechanisms
 * exist: the newer procedure READ_CONFIG over the table SYS_CONFIG (texts),
 * and the older procedures READ_CFGINTVALUE / READ_CFGSTRVALUE /
 * READ_CFGBOOLVALUE. SetDatabase finds out which one the database offers.
 *
 * With the newer mechanism READ_CONFIG is prepared once per SetDatabase and
 * reused by every read. Its siblings READ_USER_CONFIG, WRITE_CONFIG and
 * WRITE_USER_CONFIG are not prepared: this program reads no user entries and
 * writes no configuration, and a database lacking them must still be readable.
 * The older procedures are prepared per read (they are read a few times per
 * connect, not per record).
 *
 * Without a database (before SetDatabase, or after SetDatabase(nullptr)) every
 * read throws DbError. The database must outlive the reader, or be taken away
 * with SetDatabase(nullptr) before it is destroyed.
 */
class ThvConfig
{
public:
    ThvConfig();
    ~ThvConfig();
    ThvConfig(const ThvConfig&) = delete;
    ThvConfig& operator=(const ThvConfig&) = delete;

    /**
     * Frees what was prepared for the previous database, then detects the
     * mechanism of the new one and prepares READ_CONFIG when it is the newer.
     * A database error propagates and leaves the reader without a database.
     */
    void SetDatabase(TFbDatabase* database);
    TFbDatabase* Database() const { return m_database; }
    bool HasNewMechanism() const { return m_newMechanism; }

    /** The entry's text, or the default when the database has none. Errors propagate. */
    QString ReadString(int entry, const QString& defaultValue);
    /**
     * Newer mechanism: the entry's text as a decimal integer; any error, also
     * a text that is no integer, gives 0 (not the default). Older mechanism:
     * READ_CFGINTVALUE, errors propagate.
     */
    int ReadInteger(int entry, int defaultValue);
    /**
     * Newer mechanism: true unless the entry's text is exactly "0"; any error
     * gives false. Older mechanism: READ_CFGBOOLVALUE, errors propagate.
     */
    bool ReadBool(int entry, bool defaultValue);

private:
    TFbDatabase& database() const;

    TFbDatabase* m_database = nullptr;
    bool m_newMechanism = false;
    std::unique_ptr<TFbStoredProc> m_readConfig;
};
