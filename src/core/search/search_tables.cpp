#include "search/search_tables.h"

#include "app/app_error.h"
#include "app/format.h"
#include "app/progress_sink.h"
#include "app/user_interaction.h"
#include "db/connection_settings.h"
#include "db/data_mod.h"
#include "db/fb_database.h"
#include "db/fb_query.h"
#include "db/stock_record.h"
#include "images/image_files.h"
#include "images/image_index_cache.h"
#include "search/export_table_columns.h"
#include "search/main_settings.h"
#include "table/mem_table.h"
#include "table/read_ahead_dataset.h"

#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <chrono>
#include <future>
#include <vector>

namespace {

const QString kStockNo = QStringLiteral("LAGER_NR");
const QString kLastModified = QStringLiteral("LAST_MODIFIED");

/** Ends the progress display, whatever way the operation leaves. */
/** Turns the display updates of a table back on, whatever way the operation leaves. */
struct ControlsBack
{
    TMemTable& table;
    explicit ControlsBack(TMemTable& t)
        : table(t)
    {
        table.DisableControls();
    }
    ~ControlsBack() { table.EnableControls(); }
};

/** Detaches the before-delete event of a table and attaches it again on every path. */
struct BeforeDeleteDetached
{
    TMemTable& table;
    std::function<void(TMemTable&)> saved;
    explicit BeforeDeleteDetached(TMemTable& t)
        : table(t)
        , saved(t.BeforeDelete())
    {
        table.SetBeforeDelete({});
    }
    ~BeforeDeleteDetached() { table.SetBeforeDelete(std::move(saved)); }
};

/**
 * Counts the stock rows of the filter for the progress total. The count is
 * one statement over the whole view and takes a good part of the fetch's
 * time, so it runs over a connection of its own on another thread while the
 * rows are already being fetched here. When that connection cannot be made
 * or the count fails there, it is counted on the program's connection, so an
 * error is the one CountStock reports.
 */
class ParallelCount
{
public:
    ParallelCount(TDataMod& data, QString filter)
        : m_data(data)
        , m_filter(std::move(filter))
    {
        const TFbConnectionSettings where = TFbConnectionSettings::Of(data.IbDb());
        m_counting = std::async(std::launch::async, [where, filter = m_filter] {
            TFbDatabase db;
            where.ApplyTo(db);
            db.Connect();
            TFbQuery query(db, TDataMod::StockCountSql(filter));
            query.Open();
            const int count = query.Fields(0).AsInteger();
            query.Close();
            return count;
        });
    }

    bool Ready() const { return m_counting.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }

    /** The count, waiting for it while events go on. */
    int Take(ProgressSink& progress)
    {
        using namespace std::chrono_literals;
        while (m_counting.wait_for(20ms) != std::future_status::ready) {
            progress.KeepResponsive();
        }
        try {
            return m_counting.get();
        } catch (const std::exception&) {
            return m_data.CountStock(m_filter);
        }
    }

private:
    TDataMod& m_data;
    QString m_filter;
    std::future<int> m_counting;
};

} // namespace

SearchRowSettings SearchRowSettings::Of(const MainSettings& settings)
{
    return {settings.imagePath, settings.imagesFromDb, settings.showImageInfo};
}

void DefineExportList(TMemTable& table, const DbFeatures& features)
{
    DefineExportTable(table, features);
    table.SetOnCalcFields({});
}

void DefineSearchTable(TMemTable& table, const DbFeatures& features)
{
    // The export list's columns in the same order, with LAST_MODIFIED computed.
    DefineExportTable(table, features, LastModifiedKind::Computed);
    Field* modified = &table.FieldByName(kLastModified);
    const Field* inserted = table.FindField(QStringLiteral("INS_DATE"));
    const Field* updated = table.FindField(QStringLiteral("UPD_DATE"));
    table.SetOnCalcFields([modified, inserted, updated](TMemTable&) {
        if (inserted != nullptr && !inserted->IsNull()) {
            modified->SetAsTimeStamp(inserted->AsTimeStamp());
        }
        if (updated != nullptr && !updated->IsNull()) {
            modified->SetAsTimeStamp(updated->AsTimeStamp());
        }
    });
}

// ---- search ----------------------------------------------------------------

void RunSearch(TDataMod& data,
               const QString& filter,
               TMemTable& tblSearch,
               const SearchRowSettings& settings,
               TImageIndexCache& images,
               ProgressSink& progress,
               const QString& progressText)
{
    const bool namesFromFolder = !settings.imageFolder.isEmpty() && !settings.imagesFromDb;
    if (namesFromFolder) {
        images.Prepare(settings.imageFolder); // listed while the database counts and fetches
    }
    const bool dbImageInfo = settings.imagesFromDb && settings.showImageInfo;

    TFbQuery& query = data.qryStore();
    data.SetStockFilter(filter);
    if (!tblSearch.Active()) {
        tblSearch.Open();
    }
    tblSearch.EmptyTable();

    struct QueryClose
    {
        TFbQuery& query;
        ~QueryClose()
        {
            try {
                query.Close();
            } catch (...) {
                // Closing a broken query may fail as well; the first error is the one to report.
            }
        }
    } closeQuery{query};
    ProgressEnd endProgress{progress};
    ControlsBack controls(tblSearch);

    // The rows come while the count runs; the bar gets its total as soon as
    // the count is there, and the steps made before count towards it.
    ParallelCount count(data, filter);
    bool counted = false;
    auto takeCount = [&] {
        progress.SetProgressTotal(count.Take(progress));
        counted = true;
    };
    progress.SetProgress(progressText, true, 0);
    progress.KeepResponsive();
    query.Open();
    // The database fetches on another thread while the rows are filled in
    // here; the worker stops before the query is closed.
    TReadAheadDataset fetched(query);

    // Which query column feeds which table column is decided once, not per row.
    std::vector<std::pair<const Field*, Field*>> pairs;
    for (int i = 0; i < fetched.FieldCount(); ++i) {
        const Field& source = fetched.Fields(i);
        Field* target = tblSearch.FindField(source.FieldName());
        if (!source.Calculated() && target != nullptr && !target->Calculated() && !target->Internal()
            && FieldTypesCompatible(source.DataType(), target->DataType())) {
            pairs.emplace_back(&source, target);
        }
    }
    const Field& stockNo = tblSearch.FieldByName(kStockNo);
    Field* hasImages = tblSearch.FindField(QStringLiteral("HasImages"));
    Field* imageNames = tblSearch.FindField(QStringLiteral("ImageFileName"));
    Field* price = tblSearch.FindField(QStringLiteral("VKPREIS"));
    Field* tradePrice = tblSearch.FindField(QStringLiteral("VKPREIS_GEW"));
    const Field* vat = tblSearch.FindField(QStringLiteral("UST_SATZ"));
    const Field* discount = tblSearch.FindField(QStringLiteral("RABATT_SATZ"));
    const Field* registered = tblSearch.FindField(QStringLiteral("EZL"));
    Field* year = tblSearch.FindField(QStringLiteral("BJ"));
    const TImageFileIndex* index = nullptr;

    try {
        for (; !fetched.Eof(); fetched.Next()) {
            tblSearch.Append();
            for (const auto& [source, target] : pairs) {
                CopyFieldValue(*source, *target);
            }
            if (hasImages != nullptr) {
                hasImages->SetAsInteger(dbImageInfo && data.HasDbImages(stockNo.AsInteger()) ? -1 : 0);
            }
            if (namesFromFolder && imageNames != nullptr) {
                if (index == nullptr) {
                    // Asked for at the first row: the listing ran while the database worked.
                    index = &images.Index(settings.imageFolder, &progress);
                }
                imageNames->SetAsString(index->FindImageFiles(QString::number(stockNo.AsInteger())));
            }
            if (price != nullptr) {
                // The database holds the net price; both tables show the gross and the trade price.
                const double net = price->AsFloat();
                price->SetAsFloat(net * ((vat != nullptr ? vat->AsFloat() : 0.0) / 100 + 1));
                if (tradePrice != nullptr) {
                    tradePrice->SetAsFloat((100 - (discount != nullptr ? discount->AsInteger() : 0)) / 100.0 * net);
                }
            }
            if (year != nullptr && registered != nullptr && !registered->IsNull()) {
                year->SetAsString(QStringLiteral("Bj %1").arg(registered->AsDateTime().date().year()));
            }
            tblSearch.Post();
            if (!counted && count.Ready()) {
                takeCount();
            }
            progress.StepProgress();
        }
        if (!counted) {
            takeCount();
        }
    } catch (...) {
        tblSearch.Cancel(); // the rows posted before stay
        tblSearch.First();
        throw;
    }
    tblSearch.First();
}

// ---- copy into the export list ---------------------------------------------

int CopySearchResult(TMemTable& tblSearch, TMemTable& tblExport, ProgressSink& progress, const QString& progressText)
{
    if (!tblExport.Active()) {
        tblExport.Open();
    }
    if (!tblSearch.Active()) {
        return 0;
    }
    ProgressEnd endProgress{progress};
    progress.SetProgress(progressText, true, tblSearch.RecordCount());
    BeforeDeleteDetached detached(tblSearch);
    ControlsBack searchControls(tblSearch);
    ControlsBack exportControls(tblExport);

    // The stock numbers listed already: one pass instead of a search per copied row.
    const Field& exportNo = tblExport.FieldByName(kStockNo);
    QSet<int> listed;
    listed.reserve(tblExport.RecordCount() + tblSearch.RecordCount());
    for (tblExport.First(); !tblExport.Eof(); tblExport.Next()) {
        if (!exportNo.IsNull()) {
            listed.insert(exportNo.AsInteger());
        }
    }

    std::vector<std::pair<const Field*, Field*>> pairs;
    for (int i = 0; i < tblSearch.FieldCount(); ++i) {
        const Field& source = tblSearch.Fields(i);
        if (source.FieldName().compare(QLatin1String("RecId"), Qt::CaseInsensitive) == 0) {
            continue;
        }
        Field* target = tblExport.FindField(source.FieldName());
        if (target != nullptr && !target->Calculated() && !target->Internal()
            && FieldTypesCompatible(source.DataType(), target->DataType())) {
            pairs.emplace_back(&source, target);
        }
    }
    const Field& searchNo = tblSearch.FieldByName(kStockNo);

    int handled = 0;
    int appended = 0;
    try {
        for (tblSearch.First(); !tblSearch.Eof(); tblSearch.Next()) {
            // A row without a stock number is never listed: it has nothing to match.
            const bool hasNo = !searchNo.IsNull();
            const int no = hasNo ? searchNo.AsInteger() : 0;
            if (!hasNo || !listed.contains(no)) {
                tblExport.Append();
                for (const auto& [source, target] : pairs) {
                    CopyFieldValue(*source, *target);
                }
                tblExport.Post();
                if (hasNo) {
                    listed.insert(no);
                }
                ++appended;
            }
            ++handled;
            progress.KeepResponsive();
        }
    } catch (...) {
        tblExport.Cancel();
        // The rows handled leave the search result, as each would have after its copy.
        QList<int> done;
        done.reserve(handled);
        for (int i = 0; i < handled; ++i) {
            done.append(i);
        }
        tblSearch.DeleteRecords(done);
        tblSearch.First();
        tblExport.First();
        throw;
    }
    tblSearch.EmptyTable();
    tblExport.First();
    return appended;
}

// ---- deleting --------------------------------------------------------------

void ConfirmRowDelete(bool confirm, UserInteraction& ui, const QString& question)
{
    if (confirm && ui.AskQuestion(question) != DialogResult::Yes) {
        throw EAbort();
    }
}

QString CopyResultNote(int copied, int alreadyListed, const QString& copiedFormat, const QString& alreadyFormat)
{
    QString note = FormatText(copiedFormat, QString::number(copied));
    if (alreadyListed > 0) {
        note += QStringLiteral(", ") + FormatText(alreadyFormat, QString::number(alreadyListed));
    }
    return note;
}

int DeleteRows(TMemTable& table, const QList<int>& rows, bool confirm, UserInteraction& ui, const QString& question)
{
    if (rows.isEmpty() || !table.Active() || table.RecordCount() == 0) {
        return 0;
    }
    // One question for the whole selection; nothing carries over to the next deletion.
    if (confirm && ui.AskQuestion(question) != DialogResult::Yes) {
        return 0;
    }
    return table.DeleteRecords(rows);
}

int RowAfterDeletion(const QList<int>& deleted, int rowCount)
{
    const QSet<int> gone(deleted.cbegin(), deleted.cend());
    int first = rowCount;
    int left = rowCount;
    for (const int row : gone) {
        if (row >= 0 && row < rowCount) {
            first = std::min(first, row);
            --left;
        }
    }
    if (left <= 0) {
        return -1;
    }
    // The rows between the first deleted one and the next kept one are all gone: that row moves up to first.
    return std::min(first, left - 1);
}

bool ClearExportTable(TMemTable& tblExport, bool confirmSwitch, UserInteraction& ui, const QString& question)
{
    if (confirmSwitch && ui.AskQuestion(question) != DialogResult::Yes) {
        return false;
    }
    tblExport.Close();
    tblExport.Open();
    return true;
}
