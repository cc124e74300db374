// The read-only services of the database module.

#include "app/app_error.h"
#include "app/messages.h"
#include "app/paths.h"
#include "db/data_mod.h"
#include "db/hv_config.h"
#include "images/image_files.h"

#include <QFile>
#include <QFileInfo>

#include <vector>

// Builds the two in-memory tables the module serves: the shipping-cost steps with their built-in
// rows, and the part-code reference, which is opened empty.
void TDataMod::defineTables()
{
    m_shippingCosts.AddField(QStringLiteral("VERSANDKOSTEN_ID"), FieldType::Integer);
    m_shippingCosts.AddField(QStringLiteral("VERSANDKOSTEN"), FieldType::Float)
        .SetDisplayFormat(QStringLiteral("#,##0.00"));
    // GetShippingCostStep walks this table from First and takes the first cost not below the
    // amount, so it relies on the rows coming in this sort order.
    m_shippingCosts.SetSortField(QStringLiteral("VERSANDKOSTEN"));
    // clang-format off
    m_shippingCosts.SetBuiltInRows({{0, 0.0}, {6, 5.5}, {7, 13.0}, {8, 15.0},
                                    {9, 20.0}, {12, 50.0}, {17, 80.0}, {18, 120.0}});
    // clang-format on
    m_shippingCosts.Open();

    m_partCodeRef.AddField(QStringLiteral("PARTCODE"), FieldType::String, 6);
    m_partCodeRef.AddField(QStringLiteral("DESTCODE"), FieldType::String, 100);
    m_partCodeRef.AddField(QStringLiteral("ES"), FieldType::String, 3);
    m_partCodeRef.SetSortField(QStringLiteral("PARTCODE"));
    m_partCodeRef.Open();
}

std::unique_ptr<TFbQuery> TDataMod::NewQuery(const QString& sql)
{
    // Every query made here runs on the parts connection; preparing at once makes a faulty
    // statement throw here, before any parameter is bound.
    auto query = std::make_unique<TFbQuery>(m_ibDb, sql);
    query->Prepare();
    return query;
}

namespace {

void bindParams(TFbQuery& query, const QVariantMap& params)
{
    // Each key is a parameter name without ":"; an empty map binds nothing.
    for (auto it = params.cbegin(); it != params.cend(); ++it) {
        query.ParamByName(it.key()).SetValue(it.value());
    }
}

} // namespace

void TDataMod::LoadQueryIntoTable(const QString& sql, TMemTable& table)
{
    LoadQueryIntoTable(sql, QVariantMap(), table);
}

void TDataMod::LoadQueryIntoTable(const QString& sql, const QVariantMap& params, TMemTable& table)
{
    std::unique_ptr<TFbQuery> query = NewQuery(sql);
    bindParams(*query, params);
    query->Open();
    LoadOpenQueryIntoTable(*query, table);
}

void TDataMod::LoadOpenQueryIntoTable(TFbQuery& query, TMemTable& table)
{
    // The table is closed before its structure may be replaced; one with fewer than two fields,
    // e.g. a freshly made one with none, takes all the query's columns, while one with two or more
    // keeps its own.
    table.Close();
    if (table.FieldCount() < 2) {
        table.CopyStructure(query);
    }
    table.Open();

    // Which query column feeds which table column is decided once, not per row.
    std::vector<std::pair<const Field*, Field*>> pairs;
    for (int i = 0; i < query.FieldCount(); ++i) {
        const Field& source = query.Fields(i);
        Field* target = table.FindField(source.FieldName());
        // A query column is copied only into a stored table column of the same name and a
        // compatible type; every other query column is dropped.
        if (target != nullptr && !target->Calculated() && !target->Internal()
            && FieldTypesCompatible(source.DataType(), target->DataType())) {
            pairs.emplace_back(&source, target);
        }
    }
    table.DisableControls();
    // If a row fails, the row being appended is cancelled and controls come back on before the
    // error goes on; rows already posted stay in the table.
    try {
        for (; !query.Eof(); query.Next()) {
            table.Append();
            for (const auto& [source, target] : pairs) {
                CopyFieldValue(*source, *target);
            }
            table.Post();
        }
    } catch (...) {
        table.Cancel();
        table.EnableControls();
        throw;
    }
    table.EnableControls();
    // Leaves the cursor on the first loaded row.
    table.First();
}

void TDataMod::FillLookupList(QList<TzdLookUp>* list, const QString& sql, bool clearFirst, bool addEmpty)
{
    FillLookupList(list, sql, QVariantMap(), clearFirst, addEmpty);
}

void TDataMod::FillLookupList(
    QList<TzdLookUp>* list, const QString& sql, const QVariantMap& params, bool clearFirst, bool addEmpty)
{
    // A null list is ignored without running the query.
    if (list == nullptr) {
        return;
    }
    if (clearFirst) {
        list->clear();
    }
    std::unique_ptr<TFbQuery> query = NewQuery(sql);
    bindParams(*query, params);
    query->Open();
    // The empty entry comes before the rows, but after any entries kept when clearFirst is false.
    if (addEmpty) {
        list->append({QVariant(), QString()});
    }
    // With a single column, e.g. "select id from x", value and text both come from that column.
    const int textColumn = query->FieldCount() > 1 ? 1 : 0;
    for (; !query->Eof(); query->Next()) {
        list->append({query->Fields(0).Value(), query->Fields(textColumn).AsString()});
    }
}

QString TDataMod::StockCountSql(const QString& condition)
{
    QString sql = QStringLiteral("select count(*) from view_portelo");
    if (!condition.isEmpty()) {
        // The condition is appended verbatim: "lager_nr > 5" gives "select count(*) from
        // view_portelo where lager_nr > 5"; empty counts every row.
        sql += QStringLiteral(" where ") + condition;
    }
    return sql;
}

int TDataMod::CountStock(const QString& condition)
{
    std::unique_ptr<TFbQuery> query = NewQuery(StockCountSql(condition));
    query->Open();
    return query->Fields(0).AsInteger();
}

bool TDataMod::GetStockYardRange(int stockYardId, int& lowest, int& highest)
{
    std::unique_ptr<TFbQuery> query = NewQuery(QStringLiteral("SELECT * FROM LAGER_PLAETZE WHERE (LP_ID = :id)"));
    query->ParamByName(QStringLiteral("id")).SetAsInteger(stockYardId);
    query->Open();
    // No yard with that id: both bounds become 0 and the result is false.
    if (query->Eof()) {
        lowest = 0;
        highest = 0;
        return false;
    }
    lowest = query->FieldByName(QStringLiteral("LP_MIN")).AsInteger();
    highest = query->FieldByName(QStringLiteral("LP_MAX")).AsInteger();
    return true;
}

double TDataMod::GetShippingCostStep(double amount)
{
    TMemTable& steps = m_shippingCosts;
    // Without an open, filled table there is no step and the cost is 0.
    if (!steps.Active() || steps.IsEmpty()) {
        return 0;
    }
    const Field& cost = steps.FieldByName(QStringLiteral("VERSANDKOSTEN"));
    double highest = 0;
    for (steps.First(); !steps.Eof(); steps.Next()) {
        highest = cost.AsFloat();
        // Example with the built-in steps: 14.0 gives 15.0, 15.0 gives 15.0 itself, 200.0 runs
        // past every row and gives 120.0.
        if (highest >= amount) {
            return highest;
        }
    }
    return highest; // above every step: the highest one
}

QString TDataMod::GetEbayArticleNumber(int stockNo)
{
    // The statement is built on the first call and kept; each call opens it with the new number
    // and closes it again.
    if (!m_qryEbay) {
        m_qryEbay = std::make_unique<TFbQuery>(
            m_ibDb, QStringLiteral("select ebay_artikel_nr from ebay where (lager_nr = :nr)"));
    }
    m_qryEbay->ParamByName(QStringLiteral("nr")).SetAsInteger(stockNo);
    m_qryEbay->Open();
    // No eBay row for that stock number yields an empty string.
    const QString number = m_qryEbay->Eof() ? QString() : m_qryEbay->Fields(0).AsString();
    m_qryEbay->Close();
    return number;
}

bool TDataMod::GetKbaReferences(int stockNo, QStringList* list)
{
    if (list == nullptr) {
        return false;
    }
    list->clear();
    if (!m_qryKbaRef) {
        m_qryKbaRef =
            std::make_unique<TFbQuery>(m_ibDb, QStringLiteral("SELECT distinct(kbanr) FROM GET_KBAREF(:lager_nr)"));
    }
    // Closing before binding lets a query still open from an earlier call be opened afresh with
    // the new number.
    m_qryKbaRef->Close();
    m_qryKbaRef->ParamByName(QStringLiteral("LAGER_NR")).SetAsInteger(stockNo);
    for (m_qryKbaRef->Open(); !m_qryKbaRef->Eof(); m_qryKbaRef->Next()) {
        const QString number = m_qryKbaRef->Fields(0).AsString();
        // Numbers that differ only in case count once, e.g. "abc" after "ABC" is skipped.
        if (!list->contains(number, Qt::CaseInsensitive)) {
            list->append(number);
        }
    }
    m_qryKbaRef->Close();
    return !list->isEmpty();
}

// ---- the image database -------------------------------------------------------

bool TDataMod::ConnectImageDb()
{
    try {
        // Disconnecting first lets a repeated call reconnect with the parts connection's current
        // charset, login and server.
        m_imgDb.Disconnect();
        m_imgDb.SetCharset(m_ibDb.Charset());
        m_imgDb.SetUserName(m_ibDb.UserName());
        m_imgDb.SetPassword(m_ibDb.Password());
        m_imgDb.SetServer(m_ibDb.Server());
        if (m_localMode) {
            // Local mode: the image database is the file beside the parts database.
            m_imgDb.SetEmbedded(true);
            // The image file sits in the same folder as the parts database file.
            m_imgDb.SetDatabaseName(QFileInfo(m_ibDb.DatabaseName()).absolutePath() + QStringLiteral("/hv_img.fdb"));
        } else {
            m_imgDb.SetEmbedded(false);
            // On a server the image database is reached by the name hv_img on the parts
            // connection's server.
            m_imgDb.SetDatabaseName(QStringLiteral("hv_img"));
        }
        m_imgDb.Connect();
        return true;
    } catch (const AppError&) {
        m_imgDb.Disconnect();
        return false;
    }
}

void TDataMod::ImgDbAfterConnect()
{
    // Which stock numbers have pictures is read once per connection, not asked per record.
    m_imageParents.clear();
    TFbQuery images(m_imgDb, QStringLiteral("SELECT IMAGE_ID, PARENT_ID\nFROM IMAGES\nWHERE IMAGE_ART = 3"));
    images.Open();
    const Field& parent = images.FieldByName(QStringLiteral("PARENT_ID"));
    for (; !images.Eof(); images.Next()) {
        m_imageParents.insert(parent.AsInteger());
    }
}

bool TDataMod::HasDbImages(int stockNo) const
{
    // A stock number counts only while the image database is connected, whatever the set still
    // holds.
    return m_imgDb.Connected() && m_imageParents.contains(stockNo);
}

bool TDataMod::zeroPaddedImageNames()
{
    if (m_zeroPadding < 0) {
        // Entry 10054 is read once and cached as 1 or 0; an absent entry counts as true.
        m_zeroPadding = m_config->ReadBool(10054, true) ? 1 : 0;
    }
    return m_zeroPadding == 1;
}

QString TDataMod::GetDbImageFileNames(int stockNo, int maxCount)
{
    if (!m_qryImageIds) {
        m_qryImageIds = std::make_unique<TFbQuery>(
            m_imgDb,
            QStringLiteral("SELECT IMAGE_ID FROM IMAGES where (image_art = 3) and (parent_id = :nr) order by lfdnr"));
    }
    const bool padded = zeroPaddedImageNames();
    m_qryImageIds->ParamByName(QStringLiteral("nr")).SetAsInteger(stockNo);
    QStringList names;
    for (m_qryImageIds->Open(); !m_qryImageIds->Eof() && names.size() < maxCount; m_qryImageIds->Next()) {
        // Names are numbered 1, 2, ... by position in lfdnr order, not by IMAGE_ID. Example: three
        // images and maxCount 2 give two names joined by ';'; no images give an empty string.
        names.append(MakeImageFileName(stockNo, static_cast<int>(names.size()) + 1, padded));
    }
    m_qryImageIds->Close();
    return names.join(QLatin1Char(';'));
}

void TDataMod::SaveImagesFromDb(int stockNo, const QString& folder, int count)
{
    if (!m_qryImageBlobs) {
        m_qryImageBlobs = std::make_unique<TFbQuery>(
            m_imgDb,
            QStringLiteral(
                "SELECT IMAGE_ID, IMAGE_FILENAME, IMAGE FROM IMAGES where (image_art = 3) and (parent_id = :nr) "
                "order by lfdnr"));
    }
    const bool padded = zeroPaddedImageNames();
    m_qryImageBlobs->ParamByName(QStringLiteral("nr")).SetAsInteger(stockNo);
    try {
        int index = 1;
        // The index runs as in GetDbImageFileNames, so the files written get exactly the names
        // that function lists for the same stock number.
        for (m_qryImageBlobs->Open(); !m_qryImageBlobs->Eof() && index <= count; m_qryImageBlobs->Next(), ++index) {
            const QString path = withSeparator(folder) + MakeImageFileName(stockNo, index, padded);
            QFile file(path);
            const QByteArrayView bytes = m_qryImageBlobs->FieldByName(QStringLiteral("IMAGE")).AsBytes();
            // A file that cannot be opened or is written short stops the loop with
            // msgImageNotWritten naming path and reason; files already written stay, and the query
            // is closed before the error goes on.
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
                || file.write(bytes.data(), bytes.size()) != bytes.size()) {
                throw AppError(MessageText("msgImageNotWritten", QVariantList{path, file.errorString()}));
            }
        }
    } catch (...) {
        m_qryImageBlobs->Close();
        throw;
    }
    m_qryImageBlobs->Close();
}

void TDataMod::SetFieldDisplayFormats(TMemTable& table)
{
    // Only float and date-time fields get a format; all others are left as they are.
    for (int i = 0; i < table.FieldCount(); ++i) {
        Field& field = table.Fields(i);
        if (field.DataType() == FieldType::Float) {
            field.SetDisplayFormat(QStringLiteral("0.00"));
        } else if (field.DataType() == FieldType::DateTime) {
            field.SetDisplayFormat(QStringLiteral("dd.mm.yyyy"));
        }
    }
}
