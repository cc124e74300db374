/*
 * Implements ThvConfig's reads on top of the mechanism chosen by SetDatabase. Every read first
 * goes through database(), which throws DbError while no database is set. The older mechanism
 * hands the read to the per-type function for that database. The newer one fills READ_CONFIG's two
 * inputs, runs it and takes RETURN_VALUE. ReadInteger and ReadBool on the newer path call
 * ReadString, convert its text, and turn any std::exception into 0 or false.
 */
#include "db/hv_config.h"

#include "app/messages.h"
#include "db/db_error.h"
#include "db/fb_meta_info.h"
#include "db/fb_stored_proc.h"

#include <exception>

namespace {

const QString kReadConfig = QStringLiteral("READ_CONFIG");
const QString kEntryParam = QStringLiteral("CFG_ID");
const QString kDefaultParam = QStringLiteral("DEF_VALUE");
const QString kResultParam = QStringLiteral("RETURN_VALUE");
// How the newer mechanism writes booleans.
const QString kTrueText = QString::number(-1);
const QString kFalseText = QString::number(0);

} // namespace

ThvConfig::ThvConfig() = default;

ThvConfig::~ThvConfig() = default;

void ThvConfig::SetDatabase(TFbDatabase* database)
{
    // Everything is cleared before detection, so a throw from HasNewConfig or CreateStoredProc
    // leaves no pointer to the old database and no procedure prepared for it.
    m_readConfig.reset();
    m_database = nullptr;
    m_newMechanism = false;
    if (database == nullptr) {
        return;
    }
    // Only a completely detected database is remembered: after a failure the reader is empty, not half set.
    const bool newMechanism = HasNewConfig(*database);
    std::unique_ptr<TFbStoredProc> readConfig;
    if (newMechanism) {
        readConfig = CreateStoredProc(*database, kReadConfig);
    }
    // The three members are assigned together, and only after both calls above have returned.
    m_database = database;
    m_newMechanism = newMechanism;
    m_readConfig = std::move(readConfig);
}

TFbDatabase& ThvConfig::database() const
{
    if (m_database == nullptr) {
        throw DbError(MessageText("msgDbConfigNoDatabase"));
    }
    return *m_database;
}

QString ThvConfig::ReadString(int entry, const QString& defaultValue)
{
    TFbDatabase& db = database();
    if (!m_newMechanism) {
        return ReadCfgStrValue(db, entry, defaultValue);
    }
    // The prepared call keeps its parameters between reads, so both inputs are overwritten before
    // each ExecProc. After ExecProc, ParamByName also finds the output RETURN_VALUE.
    m_readConfig->ParamByName(kEntryParam).SetAsInteger(entry);
    m_readConfig->ParamByName(kDefaultParam).SetAsString(defaultValue);
    m_readConfig->ExecProc();
    return m_readConfig->ParamByName(kResultParam).AsString();
}

int ThvConfig::ReadInteger(int entry, int defaultValue)
{
    TFbDatabase& db = database();
    if (!m_newMechanism) {
        return ReadCfgIntValue(db, entry, defaultValue);
    }
    try {
        bool ok = false;
        // For example, " 42 " trims to "42" and gives 42, while "4x" fails the base-10 conversion
        // and gives 0.
        const int value = ReadString(entry, QString::number(defaultValue)).trimmed().toInt(&ok, 10);
        return ok ? value : 0;
    } catch (const std::exception&) {
        return 0;
    }
}

bool ThvConfig::ReadBool(int entry, bool defaultValue)
{
    TFbDatabase& db = database();
    if (!m_newMechanism) {
        return ReadCfgBoolValue(db, entry, defaultValue);
    }
    try {
        // A true default is sent as "-1". The text is compared untrimmed, so only exactly "0"
        // gives false: "1", "-1" and " 0" all read as true.
        return ReadString(entry, defaultValue ? kTrueText : kFalseText) != kFalseText;
    } catch (const std::exception&) {
        return false;
    }
}
