#pragma once

#include "db/db_version_rules.h"
#include "db/fb_database.h"
#include "db/fb_query.h"
#include "table/mem_table.h"

#include <QList>
#include <QSet>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <memory>

class TAppMod;
class ThvConfig;
class UserInteraction;

/** An entry of a selection list: the value a choice stands for and the text shown. */
struct TzdLookUp
{
    QVariant value;
    QString text;
};

/**
 * The database module: the connection to the parts database (with every
 * fallback when it cannot be reached), its version and installation variant,
 * the stock query adapted to them, the image database, and the small
 * read-only services the rest of the program uses. It talks to the user only
 * through UserInteraction.
 */
class TDataMod
{
public:
    /** The built-in login of the parts-management installation; settings CONNECT/DBUser and DBPassword override it. */
    static constexpr char kDefaultDbUser[] = "SYSDBA";
    static constexpr char kDefaultDbPassword[] = "masterkey";
    static constexpr char kConnectSection[] = "CONNECT";

    TDataMod(const TAppMod& app, UserInteraction& ui);
    ~TDataMod();
    TDataMod(const TDataMod&) = delete;
    TDataMod& operator=(const TDataMod&) = delete;

    /**
     * The start-up: connects the parts database, offering the user a folder
     * or a server when the first attempt fails, refuses a database whose
     * version reads below 0, reads the variant and prepares the stock query.
     * False when there is no usable connection: the program must end.
     */
    bool DataModuleCreate();
    bool TerminateRequested() const { return m_terminate; }
    /**
     * Why the first connection attempt of DataModuleCreate failed: the
     * database file or server tried and Firebird's own message; empty when it
     * succeeded. The fallbacks that follow only say what the user chose, so a
     * caller that ends the program shows this reason too.
     */
    const QString& FirstConnectError() const { return m_firstConnectError; }

    /** Local mode: the client library lies beside the program, the database is a file opened by the embedded engine. */
    bool LocalMode() const { return m_localMode; }
    TFbDatabase& IbDb() { return m_ibDb; }
    TFbDatabase& ImgDb() { return m_imgDb; }
    ThvConfig& Config() { return *m_config; }
    int DbVersion() const { return m_dbVersion; }
    int AppId() const { return m_appId; }
    /** What the connected database offers by its version and variant. */
    DbFeatures Features() const { return DbFeatures(m_dbVersion, m_appId); }

    // Connection settings of section CONNECT (read and written afresh each time).
    QString ReadDbServer(const QString& section) const;
    QString ReadDbFolder(const QString& section) const;
    void WriteDbServer(const QString& section, const QString& server);
    void WriteDbFolder(const QString& section, const QString& folder);
    QString GetDbUserName() const;
    QString GetDbPassword() const;

    /** The server dialog's test: reconnects to the server; shows msgNoDBConnect and refuses when that fails. */
    bool TestServerConnection(const QString& server);

    // The stock query.
    TFbQuery& qryStore() { return *m_qryStore; }
    const QString& StockQueryText() const { return m_stockQueryText; }
    bool StockQueryHasParam() const;
    /** Hands a stock filter (an SQL condition without WHERE, empty for all) to the stock query. */
    void SetStockFilter(const QString& filter);
    /**
     * A stock query with the columns and filter of qryStore after
     * SetStockFilter(filter), on another connection to the same database:
     * for reading the stock on another thread.
     */
    std::unique_ptr<TFbQuery> NewStockQuery(TFbDatabase& db, const QString& filter) const;

    // Services.
    std::unique_ptr<TFbQuery> NewQuery(const QString& sql);
    void LoadQueryIntoTable(const QString& sql, TMemTable& table);
    /** The same with values bound to the statement's ":name" parameters (names without ":"). */
    void LoadQueryIntoTable(const QString& sql, const QVariantMap& params, TMemTable& table);
    /**
     * Fills table from a query that is already open (its rows from the
     * current one on): the table takes the query's columns when it has
     * fewer than two of its own.
     */
    static void LoadOpenQueryIntoTable(TFbQuery& query, TMemTable& table);
    void FillLookupList(QList<TzdLookUp>* list, const QString& sql, bool clearFirst, bool addEmpty);
    void FillLookupList(
        QList<TzdLookUp>* list, const QString& sql, const QVariantMap& params, bool clearFirst, bool addEmpty);
    /** The parts in stock that meet condition (a stock filter; empty: all). */
    int CountStock(const QString& condition);
    /** The statement CountStock runs; the search's count beside its fetch runs it on a connection of its own. */
    static QString StockCountSql(const QString& condition);
    /** The place-number range of a stock yard; false (and 0, 0) when no yard has the id. */
    bool GetStockYardRange(int stockYardId, int& lowest, int& highest);
    double GetShippingCostStep(double amount);
    QString GetEbayArticleNumber(int stockNo);
    bool GetKbaReferences(int stockNo, QStringList* list);
    bool ConnectImageDb();
    bool HasDbImages(int stockNo) const;
    void SaveImagesFromDb(int stockNo, const QString& folder, int count);
    QString GetDbImageFileNames(int stockNo, int maxCount = 999);
    static void SetFieldDisplayFormats(TMemTable& table);

    TMemTable& tblShippingCosts() { return m_shippingCosts; }
    TMemTable& PartCodeRef() { return m_partCodeRef; }

private:
    void IbDbAfterConnect();
    void ImgDbAfterConnect();
    bool connectLocalFallback();
    bool connectServerFallback();
    void adaptStockQuery();
    static void defineStockQuery(TFbQuery& query);
    // Columns the stock procedure of an older database does not deliver.
    void removeColumnsBeforeVersion(TFbQuery& query) const;
    void removeDatesBeforeVersion(TFbQuery& query) const;
    void applyStockFilter(TFbQuery& query, const QString& filter) const;
    void readAppId();
    bool zeroPaddedImageNames();
    void defineTables();
    QString message(const char* key) const;

    const TAppMod& m_app;
    UserInteraction& m_ui;
    std::unique_ptr<ThvConfig> m_config;
    TFbDatabase m_ibDb;
    TFbDatabase m_imgDb;
    bool m_localMode = false;
    bool m_terminate = false;
    QString m_firstConnectError;
    int m_dbVersion = 0;
    int m_appId = 0;

    std::unique_ptr<TFbQuery> m_qryStore;
    QString m_stockQueryText;
    QSet<int> m_imageParents; // what qryImages delivered: stock numbers with pictures
    std::unique_ptr<TFbQuery> m_qryKbaRef;
    std::unique_ptr<TFbQuery> m_qryEbay;
    std::unique_ptr<TFbQuery> m_qryImageIds;
    std::unique_ptr<TFbQuery> m_qryImageBlobs;
    int m_zeroPadding = -1; // entry 10054 once read per connection; -1 unknown

    TMemTable m_shippingCosts;
    TMemTable m_partCodeRef;
};
