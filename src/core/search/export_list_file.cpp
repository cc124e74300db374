/*
 * Saves the export list to a binary file and opens one back into it, followed by a check against
 * the stock database. Saving refuses an empty list and asks before overwriting, and steps the
 * progress display per row when one is given. Opening reads into a separate table with the same
 * columns and swaps rows only after a full read. It then loads the available stock numbers once
 * into a set and deletes every row not found there, with the list's before-delete handler and
 * display updates suspended until a scope guard restores them.
 */
#include "search/export_list_file.h"

#include "app/app_error.h"
#include "app/format.h"
#include "app/messages.h"
#include "app/progress_sink.h"
#include "app/user_interaction.h"
#include "db/data_mod.h"
#include "table/mem_table.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace {

/** A table with the columns of model (stored, computed and the record id), empty and closed. */
void copyColumns(const TMemTable& model, TMemTable& table)
{
    // Existing columns are cleared so the table gets exactly the columns of model.
    table.ClearFields();
    for (int i = 0; i < model.FieldCount(); ++i) {
        const Field& f = model.Fields(i);
        // Each column keeps its kind (record id, computed or stored), so the loaded rows have the
        // list's layout and SwapRows can exchange them.
        if (f.Internal()) {
            table.AddRecIdField(f.FieldName());
        } else if (f.Calculated()) {
            table.AddCalculatedField(f.FieldName(), f.DataType(), f.Size());
        } else {
            table.AddField(f.FieldName(), f.DataType(), f.Size());
        }
    }
}

} // namespace

bool SaveExportList(TMemTable& exportList,
                    const QString& file,
                    bool confirmOverwrite,
                    UserInteraction& ui,
                    const QString& questionFormat,
                    ProgressSink* progress,
                    const QString& progressText)
{
    // A closed list or one without rows writes nothing and returns false.
    if (!exportList.Active() || exportList.RecordCount() == 0) {
        return false;
    }
    // The question is asked only for a file that exists; any answer but Yes returns false and the
    // file is untouched.
    if (confirmOverwrite && QFileInfo::exists(file)
        && ui.AskQuestion(FormatText(questionFormat, file)) != DialogResult::Yes) {
        return false;
    }
    if (progress == nullptr) {
        exportList.SaveToBinaryFile(file);
        return true;
    }
    const ProgressEnd end{*progress};
    // The maximum is the row count, one step per row written.
    progress->SetProgress(progressText, true, exportList.RecordCount());
    exportList.SaveToBinaryFile(file, [progress] { progress->StepProgress(); });
    return true;
}

int OpenExportList(
    TDataMod& data, const QString& file, TMemTable& exportList, ProgressSink& progress, const QString& checkText)
{
    // Read beside the list and exchanged only when the whole file was read:
    // a damaged file must not cost the user the list on the screen.
    TMemTable loaded;
    // The table the file is read into has the list's columns but none of its rows.
    copyColumns(exportList, loaded);
    loaded.Open();
    {
        QFile in(file);
        if (!in.open(QIODevice::ReadOnly)) {
            // A file that cannot be opened throws with the system's reason; the export list is not
            // touched.
            throw AppError(MessageText("msgFileNotOpened", QVariantList{file, in.errorString()}));
        }
        try {
            loaded.LoadFromBinaryStream(in, [&progress] { progress.KeepResponsive(); });
        } catch (const AppError& e) {
            // The read error is wrapped with the file name; the list is still unchanged because
            // only loaded was filled.
            throw AppError(MessageText("msgListNotLoaded", QVariantList{file, e.message()}));
        }
    }
    // A closed export list is opened so the rows can be swapped into it.
    if (!exportList.Active()) {
        exportList.Open();
    }
    // After the swap loaded holds the old rows, and closing it lets them go.
    exportList.SwapRows(loaded);
    loaded.Close();

    // The stock check: every part no longer available leaves the list.
    struct Cleanup
    {
        TMemTable& list;
        ProgressSink& progress;
        std::function<void(TMemTable&)> beforeDelete;
        // Runs on return and on exception alike: the progress display is reset, the first row is
        // made current, the saved handler goes back and display updates resume.
        ~Cleanup()
        {
            progress.SetProgress(QString(), false, 0);
            list.First();
            list.SetBeforeDelete(std::move(beforeDelete));
            list.EnableControls();
        }
    } cleanup{exportList, progress, exportList.BeforeDelete()};
    // The handler was saved by the cleanup's initializer before it is cleared here, so the rows
    // the check deletes do not fire it.
    exportList.DisableControls();
    exportList.SetBeforeDelete({});
    exportList.First();
    progress.SetProgress(checkText, true, exportList.RecordCount());

    // Stock numbers are read once into a set, so each row of the list costs one lookup instead of
    // one query.
    QSet<int> available;
    {
        std::unique_ptr<TFbQuery> query =
            data.NewQuery(QStringLiteral("select lager_nr from lager where ( (anzahl <> 0) and (ausgebucht = 0))"));
        query->Open();
        const Field& no = query->Fields(0);
        for (; !query->Eof(); query->Next()) {
            available.insert(no.AsInteger());
            progress.KeepResponsive();
        }
    }

    const Field& stockNo = exportList.FieldByName(QStringLiteral("LAGER_NR"));
    QList<int> gone;
    try {
        int pos = 0;
        // pos counts rows in walking order; deletion waits until the walk ends, so the positions
        // collected match the rows walked.
        for (exportList.First(); !exportList.Eof(); exportList.Next(), ++pos) {
            // A row without LAGER_NR counts as no longer available and is removed too.
            if (stockNo.IsNull() || !available.contains(stockNo.AsInteger())) {
                gone.append(pos);
            }
            progress.StepProgress();
        }
    } catch (...) {
        // Interrupted: what was compared is settled, the rest stays.
        exportList.DeleteRecords(gone);
        throw;
    }
    // The return value is the count DeleteRecords reports.
    return exportList.DeleteRecords(gone);
}
