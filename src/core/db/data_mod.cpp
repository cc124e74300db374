/*
 * Holds the stock and image Firebird connections and sets them up at start. DataModuleCreate reads
 * user, password and either a local file or a server from the settings file, then connects. On
 * failure it asks the user for a folder or a server and stores what worked. Whenever the stock
 * database connects, IbDbAfterConnect reads the version, trims the stock query's columns and loads
 * shipping costs. Once start-up succeeds the stock query's text is chosen, and filters then go in
 * either as a parameter or as a WHERE part.
 */
#include "db/data_mod.h"

#include "app/app_error.h"
#include "app/app_mod.h"
#include "app/format.h"
#include "app/ini_file.h"
#include "app/password_scrambler.h"
#include "app/paths.h"
#include "app/settings_keys.h"
#include "app/user_interaction.h"
#include "db/db_error.h"
#include "db/db_failure.h"
#include "db/fb_environment.h"
#include "db/hv_config.h"
#include "db/stock_record.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The configuration entry read as the database version after a connect; it reads as 0 when the
// entry is absent.
constexpr int kVersionEntry = 10100;
const QString kServerKey = QStringLiteral("SERVER");
const QString kFolderKey = QStringLiteral("DBFOLDER");
const QString kUserKey = QStringLiteral("DBUser");
const QString kPasswordKey = QStringLiteral("DBPassword");
// The stock database is opened by file name in local mode and by alias on a server.
const QString kDatabaseFile = QStringLiteral("hv.fdb");
const QString kImageDatabaseFile = QStringLiteral("hv_img.fdb");
const QString kDatabaseAlias = QStringLiteral("hv");
const QString kImageDatabaseAlias = QStringLiteral("hv_img");

// The client library beside the program selects local mode (the platform's file name).
bool clientLibraryBeside(const QString& programFolder)
{
#ifdef Q_OS_WIN
    const QStringList names = {QStringLiteral("fbclient.dll")};
#else
    const QStringList names = {QStringLiteral("libfbclient.so"), QStringLiteral("libfbclient.so.2")};
#endif
    // Names are looked up without regard to case, and the first one that is a regular file is
    // enough.
    for (const QString& name : names) {
        const QString found = findEntryCaseInsensitive(programFolder, name);
        if (!found.isEmpty() && QFileInfo(found).isFile()) {
            return true;
        }
    }
    return false;
}

} // namespace

TDataMod::TDataMod(const TAppMod& app, UserInteraction& ui)
    : m_app(app)
    , m_ui(ui)
    , m_config(std::make_unique<ThvConfig>())
{
    // The tables and the stock query exist before any connection; the hooks let each connect of
    // either database run its own setup.
    defineTables();
    m_qryStore = std::make_unique<TFbQuery>(m_ibDb);
    defineStockQuery(*m_qryStore);
    m_ibDb.SetAfterConnect([this] { IbDbAfterConnect(); });
    m_imgDb.SetAfterConnect([this] { ImgDbAfterConnect(); });
}

TDataMod::~TDataMod()
{
    // Config and queries are released before the connections close, and a failing disconnect must
    // not let an exception leave the destructor.
    m_config.reset();
    m_qryStore.reset();
    m_qryKbaRef.reset();
    m_qryEbay.reset();
    m_qryImageIds.reset();
    m_qryImageBlobs.reset();
    try {
        m_ibDb.Disconnect();
        m_imgDb.Disconnect();
    } catch (...) {
        // Ending anyway: a connection that cannot be closed cleanly is dropped.
    }
}

QString TDataMod::message(const char* key) const
{
    return m_app.GetMessageText(QLatin1String(key));
}

// ---- connection settings ------------------------------------------------------

QString TDataMod::ReadDbServer(const QString& section) const
{
    return TIniFile(m_app.SettingsFile()).ReadString(section, kServerKey, QString());
}

QString TDataMod::ReadDbFolder(const QString& section) const
{
    const QString folder = TIniFile(m_app.SettingsFile()).ReadString(section, kFolderKey, QString());
    // An unset folder stays empty so callers can tell it apart from a real one; a set folder
    // always ends in a separator, the same form WriteDbFolder stores.
    return folder.isEmpty() ? folder : withSeparator(folder);
}

void TDataMod::WriteDbServer(const QString& section, const QString& server)
{
    TIniFile(m_app.SettingsFile()).WriteString(section, kServerKey, server);
}

void TDataMod::WriteDbFolder(const QString& section, const QString& folder)
{
    TIniFile(m_app.SettingsFile()).WriteString(section, kFolderKey, withSeparator(folder));
}

QString TDataMod::GetDbUserName() const
{
    return TIniFile(m_app.SettingsFile())
        .ReadString(QLatin1String(kConnectSection), kUserKey, QLatin1String(kDefaultDbUser));
}

QString TDataMod::GetDbPassword() const
{
    // Stored scrambled like every password in the settings file.
    const QString stored =
        TIniFile(m_app.SettingsFile()).ReadString(QLatin1String(kConnectSection), kPasswordKey, QString());
    // When nothing is stored, the built-in default password is used, and it is not unscrambled.
    return stored.isEmpty() ? QString::fromLatin1(kDefaultDbPassword) : UnscramblePassword(stored, m_app.PasswordKey());
}

// ---- start-up -----------------------------------------------------------------

bool TDataMod::DataModuleCreate()
{
    // Both connections log in with the same user and password.
    m_ibDb.SetUserName(GetDbUserName());
    m_ibDb.SetPassword(GetDbPassword());
    m_imgDb.SetUserName(m_ibDb.UserName());
    m_imgDb.SetPassword(m_ibDb.Password());

    // The mode follows only from the client library beside the program, not from any setting.
    m_localMode = clientLibraryBeside(m_app.ProgramFolder());
    if (m_localMode) {
        PrepareEmbeddedEngine();
        const QString folder = ReadDbFolder(QLatin1String(kConnectSection));
        // An empty folder means the root, as the installation has always read it.
        m_ibDb.SetDatabaseName((folder.isEmpty() ? QDir::rootPath() : folder) + kDatabaseFile);
        m_ibDb.SetEmbedded(true);
        m_ibDb.SetServer(QString());
    } else {
        m_ibDb.SetServer(ReadDbServer(QLatin1String(kConnectSection)));
        m_ibDb.SetDatabaseName(kDatabaseAlias);
        m_ibDb.SetEmbedded(false);
    }

    bool good = true;
    m_firstConnectError.clear();
    try {
        // The first failure is kept in m_firstConnectError before the fallback runs, even when the
        // fallback then succeeds.
        m_ibDb.Connect();
    } catch (const DbError& e) {
        // A German sentence naming the file or server first, Firebird's text after it.
        m_firstConnectError = DescribeConnectFailure(m_app, m_ibDb, e);
        good = m_localMode ? connectLocalFallback() : connectServerFallback();
    } catch (const AppError& e) {
        // With no DbError to describe, the message names what was tried: the file in local mode,
        // otherwise server:alias, with an empty server shown as localhost, as in localhost:hv.
        const QString tried = m_localMode ? QDir::toNativeSeparators(m_ibDb.DatabaseName())
                                          : (m_ibDb.Server().isEmpty() ? QStringLiteral("localhost") : m_ibDb.Server())
                                                + QLatin1Char(':') + m_ibDb.DatabaseName();
        m_firstConnectError = QStringLiteral("%1: %2").arg(tried, e.message());
        good = m_localMode ? connectLocalFallback() : connectServerFallback();
    }
    // A database whose features are not usable ends start-up even though the connection worked.
    if (good && !Features().Usable()) {
        m_ui.ShowInfoMessage(message("msgWrongDBVersion"));
        good = false;
    }
    if (good) {
        readAppId();
    }
    // Every failure path ends here: m_terminate is set and the stock connection is closed.
    if (!good) {
        m_terminate = true;
        m_ibDb.Disconnect();
        return false;
    }
    // The stock query's text is chosen only once a usable connection exists, because the choice
    // depends on the database's features.
    adaptStockQuery();
    return true;
}

bool TDataMod::connectLocalFallback()
{
    QString folder;
    // The user picks a folder, starting at the root; cancelling ends start-up with a message.
    if (!m_ui.SelectFolder(QDir::rootPath(), folder)) {
        m_ui.ShowInfoMessage(message("msgNoDataFileSelected"));
        return false;
    }
    // The database file is found in that folder regardless of the case of its name.
    const QString file = findEntryCaseInsensitive(withSeparator(folder), kDatabaseFile);
    if (file.isEmpty() || !QFileInfo(file).isFile()) {
        m_ui.ShowInfoMessage(FormatText(message("msgNoDataFileFound"), folder));
        return false;
    }
    m_ibDb.SetDatabaseName(file);
    try {
        m_ibDb.Connect();
    } catch (const DbError& e) {
        // The chosen file is not the one of the first attempt: say why this one failed.
        m_ui.ShowInfoMessage(message("msgNoDBConnectLocal") + QLatin1Char('\n')
                             + DescribeConnectFailure(m_app, m_ibDb, e));
        return false;
    } catch (const AppError&) {
        m_ui.ShowInfoMessage(message("msgNoDBConnectLocal"));
        return false;
    }
    // The folder is stored only after the connect succeeded, so the next start goes straight to
    // it.
    WriteDbFolder(QLatin1String(kConnectSection), folder);
    return true;
}

bool TDataMod::connectServerFallback()
{
    QString server;
    // A false answer from AskDbServer ends start-up without storing anything; each name is tried
    // through TestServerConnection.
    if (!m_ui.AskDbServer([this](const QString& name) { return TestServerConnection(name); }, server)) {
        return false;
    }
    // Stores the server that m_ibDb now holds, which is the one TestServerConnection last set.
    WriteDbServer(QLatin1String(kConnectSection), m_ibDb.Server());
    return true;
}

bool TDataMod::TestServerConnection(const QString& server)
{
    // Any connection from an earlier attempt is closed before the server changes.
    m_ibDb.Disconnect();
    m_ibDb.SetServer(server);
    try {
        m_ibDb.Connect();
        return true;
    } catch (const DbError& e) {
        // Unreachable and login refused need different help: say which it was.
        m_ui.ShowInfoMessage(message("msgNoDBConnect") + QLatin1Char('\n') + DescribeConnectFailure(m_app, m_ibDb, e));
        return false;
    } catch (const AppError&) {
        m_ui.ShowInfoMessage(message("msgNoDBConnect"));
        return false;
    }
}

void TDataMod::readAppId()
{
    // The installation's own row decides the variant; a database without the table is variant 0.
    try {
        TFbQuery q(m_ibDb, QStringLiteral("select app_id from sys_appname"));
        q.Open();
        // A table with no row also gives variant 0; only database errors are caught here, and
        // anything else goes on to DataModuleCreate's caller.
        m_appId = q.Eof() ? 0 : q.Fields(0).AsInteger();
    } catch (const DbError&) {
        m_appId = 0;
    }
}

void TDataMod::defineStockQuery(TFbQuery& query)
{
    query.SetResultColumnWidth(QStringLiteral("MOTARTBEZ"), 15);
    // Computed columns become calculated fields, and the field order follows the stock record's
    // column list.
    for (const ColumnDef& c : StockRecordColumns()) {
        if (IsComputedStockColumn(c.name)) {
            query.AddCalculatedField(c.name, c.type, c.size);
        }
    }
    query.SetFieldOrder(StockRecordColumnNames());
}

void TDataMod::removeColumnsBeforeVersion(TFbQuery& query) const
{
    const DbFeatures features = Features();
    // Columns that the database's features mark as absent are removed from the query's result
    // columns.
    if (!features.HasSpecialShipping()) {
        query.RemoveResultColumn(QStringLiteral("SONDERVERSAND"));
    }
    if (!features.HasEBay()) {
        query.RemoveResultColumn(QStringLiteral("EBAY"));
    }
}

void TDataMod::removeDatesBeforeVersion(TFbQuery& query) const
{
    if (!Features().HasChangeDates()) {
        query.RemoveResultColumn(QStringLiteral("INS_DATE"));
        query.RemoveResultColumn(QStringLiteral("UPD_DATE"));
    }
}

void TDataMod::adaptStockQuery()
{
    removeDatesBeforeVersion(*m_qryStore);
    const DbFeatures features = Features();
    // The ec procedure takes precedence. A procedure without a filter gets no parameter, and
    // applyStockFilter then appends the filter as a WHERE part.
    if (features.UsesEcStockProcedure()) {
        m_stockQueryText = QStringLiteral("select * from portelo_ec(:param)");
    } else if (!features.StockProcedureTakesFilter()) {
        m_stockQueryText = QStringLiteral("select * from portelo");
    } else {
        m_stockQueryText = QStringLiteral("select * from portelo(:param)");
    }
    m_qryStore->SetSQL(m_stockQueryText);
}

void TDataMod::IbDbAfterConnect()
{
    // The config is pointed at the database that has just connected before the version is read
    // from it.
    m_config->SetDatabase(&m_ibDb);
    m_dbVersion = m_config->ReadInteger(kVersionEntry, 0);
    m_zeroPadding = -1;
    // The text is cleared here and set again only by adaptStockQuery; the result columns are
    // trimmed to this database's version.
    m_qryStore->SetSQL(QString());
    removeColumnsBeforeVersion(*m_qryStore);
    // When images come from the database and that connection fails, the user is told and the
    // setting is switched off in the settings file.
    if (m_app.GetSettingsInteger(SettingsKey::ImagesFromDB.Name()) != 0 && !ConnectImageDb()) {
        m_ui.ShowInfoMessage(message("msgImageDBConnectError") + QStringLiteral("\n\r")
                             + message("msgResetSetupParam"));
        TIniFile(m_app.SettingsFile()).WriteBool(kSettingsSection, SettingsKey::ImagesFromDB.Name(), false);
    }
    // Shipping costs are reloaded on every connect, leaving out ids of 0 and below, ordered by
    // cost.
    LoadQueryIntoTable(QStringLiteral("select * from versandkosten where versandkosten_id > 0 order by versandkosten"),
                       m_shippingCosts);
}

// ---- the stock query ----------------------------------------------------------

bool TDataMod::StockQueryHasParam() const
{
    // The filter goes in as a parameter whenever the chosen text contains :param.
    return m_stockQueryText.contains(QLatin1String(":param"));
}

void TDataMod::applyStockFilter(TFbQuery& query, const QString& filter) const
{
    // Closed first so that the SQL text can be changed.
    query.Close();
    if (StockQueryHasParam()) {
        query.SetSQL(m_stockQueryText);
        query.ParamByName(QStringLiteral("Param")).SetAsString(filter);
    } else {
        // The old procedure takes no parameter: the filter becomes the statement's WHERE part.
        query.SetSQL(filter.isEmpty() ? m_stockQueryText : m_stockQueryText + QStringLiteral(" Where ") + filter);
    }
}

// A new stock query on any connection, set up like m_qryStore: columns defined and trimmed to the
// version, filter applied, prepared and labelled. The caller owns it.
std::unique_ptr<TFbQuery> TDataMod::NewStockQuery(TFbDatabase& db, const QString& filter) const
{
    auto query = std::make_unique<TFbQuery>(db);
    defineStockQuery(*query);
    removeColumnsBeforeVersion(*query);
    removeDatesBeforeVersion(*query);
    applyStockFilter(*query, filter);
    query->Prepare();
    SetCarFieldLabels(*query);
    return query;
}

void TDataMod::SetStockFilter(const QString& filter)
{
    applyStockFilter(*m_qryStore, filter);
    // Preparing and labelling are skipped when the query still counts as prepared after
    // applyStockFilter.
    if (!m_qryStore->Prepared()) {
        m_qryStore->Prepare();
        SetCarFieldLabels(*m_qryStore);
    }
}
