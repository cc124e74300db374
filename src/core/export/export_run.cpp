/*
 * Runs one export of a format section for the dialog that owns it. RunExport clears the last run's
 * results, removes stale temporary files, reads the section's settings, rewinds the dataset, loads
 * the part-code mapping and builds the article sources. It then dispatches by format family to
 * runBmeCat or runCsv. Each runner copies Options into its writer, routes the writer's progress
 * through WriterProgress and its per-article callback to the article writer plus
 * reportDamagedProperties, and hands the outcome to finish. finish records the result file, packs
 * a ZIP when asked, and sets the final status. m_status is the state WriterProgress reads to stop
 * a writer.
 */
#include "export/export_run.h"

#include "app/app_error.h"
#include "app/app_mod.h"
#include "app/format.h"
#include "app/ini_file.h"
#include "app/messages.h"
#include "app/output_target.h"
#include "app/paths.h"
#include "app/settings_keys.h"
#include "app/user_interaction.h"
#include "app/write_error.h"
#include "db/data_mod.h"
#include "export/bmecat_writer.h"
#include "export/csv_writer.h"
#include "export/image_packer.h"
#include "export/property_memo.h"
#include "export/stale_temp_files.h"
#include "options/csv_options.h"
#include "options/format_registry.h"
#include "options/shipping_options.h"
#include "table/binary_copy.h"
#include "table/display_format.h"
#include "table/table_text_file.h"

#include <QDateTime>
#include <QFileInfo>

#include <algorithm>
#include <memory>

TExportRun::TExportRun(const TAppMod& app, TDataMod& dataMod, UserInteraction& ui)
    : m_app(app)
    , m_dataMod(dataMod)
    , m_ui(ui)
{
    // The vehicle-type table's fields are defined once here. runBmeCat only closes, reopens and
    // refills it from ktypnr.dat.
    m_typRef.AddField(QStringLiteral("KTypNr"), FieldType::Integer);
    m_typRef.AddField(QStringLiteral("KBANr"), FieldType::String, 7);
    m_typRef.SetSortField(QStringLiteral("KBANr"));
}

void TExportRun::Init(const ExportSource& source)
{
    // Options is reset as a whole, so values from an earlier ReadSettings are gone until the next
    // RunExport reads them again.
    MaxImages = TImagePacker::kDefaultMaxImages;
    ImageFolder = source.imageFolder;
    Options = TWriterOptions();
    Options.WithImages = true;
    Options.DatasetPtr = source.dataset;
    Options.RecordCount = source.recordCount;
    Options.PricesAreNet = source.PricesAreNet();
    Options.ImagesFromDatabase = source.imagesFromDatabase;
    Options.DirectWrite = source.directWrite;
}

void TExportRun::Release()
{
    // Without a dataset, PackFiles returns false and reportDamagedProperties names the record "?".
    Options.DatasetPtr = nullptr;
    Options.PropertyFilter.clear();
}

void TExportRun::ReadSettings(const QString& section)
{
    const QString& settingsFile = m_app.SettingsFile();
    const TIniFile ini(settingsFile);
    // DeepLink comes from the global settings section; the other values come from the format's own
    // section.
    Options.DeepLink = ReadKey(ini, kSettingsSection, SettingsKey::DeepLink);
    PackAsZip = readFormatKey(settingsFile, section, FormatKeys::Zip);
    Options.ImageUrl = readFormatKey(settingsFile, section, FormatKeys::ImageUrl);
    // After this, ImageUrl always ends in a slash; an empty value becomes "/".
    if (!Options.ImageUrl.endsWith(QLatin1Char('/'))) {
        Options.ImageUrl += QLatin1Char('/');
    }
    Options.ImagesOnWebServer = readFormatKey(settingsFile, section, FormatKeys::WebImages);
    KritList = readFormatKey(settingsFile, section, FormatKeys::KritList);
    // An empty KritList gives an empty filter rather than one empty item. PropertyLines trims the
    // items later.
    Options.PropertyFilter = KritList.isEmpty() ? QStringList() : KritList.split(QLatin1Char(','));
    // Inverted: OnlyPartsWithShippingCosts set means parts without shipping costs are left out.
    Options.IncludeWithoutShipping = !ReadKey(ini, section, ShippingKeys::OnlyPartsWithShippingCosts);
    // Two defaults on purpose: a missing NoShippingCosts means "shipping costs
    // from the price" to the run, while the options page proposes "free".
    Options.NoShippingCosts = ReadKey(ini, section, FlagKey{ShippingKeys::NoShippingCosts.name, false});
    Options.PriceUpdatePercent = ReadKey(ini, section, ShippingKeys::PriceUpdatePercent);
    Options.ShippingCostsPercent = ReadKey(ini, section, ShippingKeys::ShippingCostsPercent);
    Options.FreeShipping = ReadKey(ini, section, CsvKeys::FreeShipping) != 0;
    Options.AddShippingCostToPrice = ReadKey(ini, section, CsvKeys::AddShippingCostToPrice);

    // Both support files are searched in the format's own folder under the system folder.
    // loadMapping checks MappingFile with fileExists before it loads anything.
    SupportFolder = FormatSupportFolder(m_app.SysFolder(), section);
    TemplateFile = findSupportFile(SupportFolder, QStringLiteral("BMECatSpez.ini"));
    MappingFile = findSupportFile(SupportFolder, QStringLiteral("PARTREF.TXT"));
}

void TExportRun::SetStatus(int status)
{
    // The status is stored before the callback, so Status() called inside OnStatus already returns
    // the new value.
    m_status = status;
    if (OnStatus) {
        OnStatus(status, m_resultFile);
    }
}

void TExportRun::WriterProgress(int percentage, bool& cancel)
{
    // A run stopped from outside, e.g. by SetStatus(4), cancels the writer even when no OnProgress
    // is set.
    if (m_status != ExportRunning) {
        cancel = true;
    }
    if (OnProgress) {
        bool cancelRequested = false;
        // The percentage is clamped, so 105 is shown as 100 and -3 as 0.
        OnProgress(std::clamp(percentage, 0, 100), cancelRequested);
        // Only a running run turns into cancelled, so a failed or finished status is never
        // overwritten here.
        if (cancelRequested && m_status == ExportRunning) {
            SetStatus(ExportCancelled);
        }
    }
    // A Cancel click handled while the owner let events through shows here.
    if (m_status != ExportRunning) {
        cancel = true;
    }
}

bool TExportRun::PackFiles(const QString& exportFile, QString& zipFile)
{
    // With no dataset (before Init or after Release) no archive is made; finish treats false as a
    // failed run.
    if (Options.DatasetPtr == nullptr) {
        return false;
    }
    TDataModImageSource imageSource(m_dataMod);
    TImagePacker packer(*Options.DatasetPtr);
    packer.SetRecordCount(Options.RecordCount);
    packer.SetMaxImages(MaxImages);
    packer.SetImagesFromDatabase(Options.ImagesFromDatabase);
    packer.SetImageSource(&imageSource);
    packer.SetImagesOnWebServer(Options.ImagesOnWebServer);
    packer.SetImageFolder(ImageFolder);
    // The packer's messages reach the owner through OnInfo.
    packer.SetOnInfo([this](const QString& text) { info(text); });
    // A cancel stops the packing as it stops the writer; the older archive stays.
    packer.SetOnProgress([this](int percentage, bool& cancel) { WriterProgress(percentage, cancel); });
    return packer.PackFiles(exportFile, zipFile);
}

void TExportRun::RunExport(const QString& section, const QString& outputFile, bool silent, int transactionType)
{
    // Results are cleared first, so Summary, ResultFile and ErrorString describe only this run.
    info(MessageText("lblCreatingFile"));
    m_resultFile.clear();
    m_errorString.clear();
    m_summary.Clear();
    m_exportFileMade = false;
    const FormatTraits& format = FormatTraitsOf(m_app.GetFormatNumber(section));
    if (format.HasWriter()) {
        // Leftovers are removed only for formats that have a writer.
        removeLeftovers(outputFile);
    }
    m_outputFile = outputFile;
    // The file's state before writing is kept for LastOutputFate to compare with afterwards.
    m_outputBefore = TFileState::Of(outputFile);
    // ReadSettings must come before loadMapping and the runners, because it sets MappingFile,
    // SupportFolder and TemplateFile.
    ReadSettings(section);
    if (Options.DatasetPtr != nullptr) {
        // Rewinds the dataset so the writer starts at the first record.
        Options.DatasetPtr->First();
    }
    loadMapping();
    m_sources = TArticleSources::FromDataMod(m_dataMod, m_app.SettingsFile());

    try {
        switch (format.family) {
        case FormatFamily::BmeCat:
            runBmeCat(format, section, outputFile, silent, transactionType);
            break;
        case FormatFamily::Csv:
            runCsv(format, section, outputFile, silent);
            break;
        case FormatFamily::None:
            break; // no writer for this format
        }
    } catch (const WriteError& e) {
        // A WriteError becomes an AppError with the plain disk-full text. The runners have already
        // reported status 6 before passing it on.
        throw AppError(describeWriteError(e));
    }
}

void TExportRun::removeLeftovers(const QString& outputFile)
{
    // Temporary files lie beside the file really replaced: a link's target.
    const OutputTarget exportFile = resolveOutputTarget(outputFile);
    // The archive's name is derived from the output file by TImagePacker::ZipFileName.
    const OutputTarget archive = resolveOutputTarget(TImagePacker::ZipFileName(outputFile));
    // An empty path is passed for each target whose replaced() is false.
    RemoveStaleTempFiles(exportFile.replaced() ? exportFile.path : QString(),
                         archive.replaced() ? archive.path : QString(),
                         QDateTime::currentDateTime());
}

QString TExportRun::describeWriteError(const WriteError& error) const
{
    if (!error.diskFull()) {
        return error.message();
    }
    // The folder of the file that failed is named in the disk-full message, and the system text
    // follows on the next line.
    const QString folder = QFileInfo(error.path()).absolutePath();
    return FormatText(message("msgDiskFull"), folder) + QLatin1Char('\n') + error.message();
}

OutputFate TExportRun::LastOutputFate() const
{
    // Compares the file's state before the run with its state now, and with whether the run put
    // its file in place.
    return DecideOutputFate(m_outputBefore, TFileState::Of(m_outputFile), m_exportFileMade);
}

QString TExportRun::OutputFateText() const
{
    // An empty m_outputFile means no run has started yet.
    if (m_outputFile.isEmpty()) {
        return {};
    }
    return FormatText(m_app.GetMessageText(OutputFateMessageKey(LastOutputFate())), m_outputFile);
}

void TExportRun::loadMapping()
{
    TMemTable& mapping = m_dataMod.PartCodeRef();
    // Close and Open come before the file check, so the table is open for every run even when
    // there is no mapping file.
    mapping.Close();
    mapping.Open();
    if (fileExists(MappingFile)) {
        LoadTableFromTextFile(mapping, MappingFile);
        saveSnapshot(mapping, MappingFile);
    }
}

void TExportRun::runBmeCat(
    const FormatTraits& format, const QString& section, const QString& outputFile, bool silent, int transactionType)
{
    auto writer = std::make_unique<TBMECat>();
    writer->SetTransactionType(transactionType);
    // Running is reported before the settings are read, so a missing ktypnr.dat or an exception
    // ends the run as failed.
    SetStatus(ExportRunning);

    // Only the TWriterOptions part of the writer is replaced. The writer's own ReadSettings runs
    // after this assignment.
    static_cast<TWriterOptions&>(*writer) = Options;
    writer->Summary = &m_summary;
    writer->FormatNumber = format.number;
    writer->KTypeTable = &m_typRef;
    writer->KTypeColumn = QStringLiteral("ktypnr");
    writer->OnProgress = [this](TBMECat&, int percentage, bool& cancel) { WriterProgress(percentage, cancel); };
    writer->OnWaiting = OnWaiting;
    // When the format names no article writer, OnArticle stays unset.
    if (const BmeCatArticleWriter articleWriter = BmeCatArticleWriterFor(format.articleWriter)) {
        writer->OnArticle = [this, articleWriter](TBMECat& w) {
            articleWriter(w, m_sources);
            // Damaged property ids are reported after each article, so every note names its
            // record.
            reportDamagedProperties();
        };
    }

    bool executed = false;
    try {
        writer->ReadSettings(m_app.SettingsFile(), section);
        if (format.needsVehicleTypes) {
            const QString typeFile = findSupportFile(SupportFolder, QStringLiteral("ktypnr.dat"));
            if (!fileExists(typeFile)) {
                m_ui.ShowInfoMessage(FormatText(message("msgFileNotFound"), typeFile));
                // The run ends without a file: a status of "running" would keep the owner waiting.
                SetStatus(ExportFailed);
                return;
            }
            // The type table is refilled on every run that needs it, so each run reads the current
            // ktypnr.dat.
            m_typRef.Close();
            m_typRef.Open();
            LoadTableFromTextFile(m_typRef, typeFile);
            saveSnapshot(m_typRef, typeFile);
        }
        executed = writer->Execute(outputFile, TemplateFile);
    } catch (...) {
        // The owner must not keep waiting for a run that ended; the error itself goes to the caller.
        SetStatus(ExportFailed);
        throw;
    }
    finish(executed, writer->ArticleWritten, outputFile, silent);
}

void TExportRun::runCsv(const FormatTraits& format, const QString& section, const QString& outputFile, bool silent)
{
    // fields.dat is checked before the writer is created. Its absence ends the run as failed
    // without a running status first.
    const QString fieldsFile = findSupportFile(SupportFolder, QStringLiteral("fields.dat"));
    if (!fileExists(fieldsFile)) {
        m_ui.ShowInfoMessage(FormatText(message("msgFileNotFound"), fieldsFile));
        // The run ends without a file: a status of "running" or none would keep the owner waiting.
        SetStatus(ExportFailed);
        return;
    }

    bool executed = false;
    bool articleWritten = false;
    try {
        auto writer = std::make_unique<TthCSV>(fieldsFile);
        writer->ReadSettings(m_app.SettingsFile(), section);
        // An empty trader id stops the run before anything is written.
        if (writer->TraderId.isEmpty()) {
            m_ui.ShowInfoMessage(message("msgTraderIdFailed"));
            SetStatus(ExportFailed);
            return;
        }
        // Assigned after the writer's own ReadSettings, so any TWriterOptions fields set there are
        // replaced by Options.
        static_cast<TWriterOptions&>(*writer) = Options;
        writer->Summary = &m_summary;
        // The file is written directly only when the format supports it and the source asked for
        // it.
        writer->DirectWrite = format.writesDirectly && Options.DirectWrite;
        SetStatus(ExportRunning);
        writer->Html = TCsvHtml::Standard();
        writer->OnProgress = [this](TthCSV&, int percentage, bool& cancel) { WriterProgress(percentage, cancel); };
        writer->OnWaiting = OnWaiting;
        writer->OnArticle = [this](TthCSV& w) {
            WriteCsvRow(w, m_sources);
            reportDamagedProperties();
        };
        executed = writer->Execute(outputFile);
        // ArticleWritten is read inside the try because the writer exists only in that scope.
        articleWritten = writer->ArticleWritten;
    } catch (...) {
        SetStatus(ExportFailed);
        throw;
    }
    finish(executed, articleWritten, outputFile, silent);
}

void TExportRun::finish(bool executed, bool articleWritten, const QString& outputFile, bool silent)
{
    if (!executed) {
        // A cancelled run that wrote articles keeps the cancel status.
        if (!articleWritten) {
            // Example: a run over no records gives status 3.
            SetStatus(ExportEmpty);
        }
        return;
    }
    // A run cancelled during writing gets no result file, and its status stays as it is.
    if (m_status != ExportRunning) {
        return;
    }
    try {
        // The result file is set before packing and cleared on every failure path below.
        m_resultFile = outputFile;
        m_exportFileMade = true;
        // The file's size is recorded before packing, so it is known even when no archive follows.
        m_summary.fileSize = QFileInfo(outputFile).size();
        if (PackAsZip) {
            QString zipFile;
            bool packed = false;
            try {
                packed = PackFiles(outputFile, zipFile);
            } catch (const EAbort&) {
                // Cancelled while packing: the export file is written, no archive was made; the status stays 4.
                m_resultFile.clear();
                return;
            }
            if (!packed) {
                // No archive means no upload file: never report that as finished.
                m_resultFile.clear();
                SetStatus(ExportFailed);
                return;
            }
            // With packing on, the archive becomes the result file in place of the export file.
            m_resultFile = zipFile;
            m_summary.archiveSize = QFileInfo(zipFile).size();
            if (!silent) {
                m_ui.ShowInfoMessage(FormatText(message("msgFileCreated"), zipFile));
            }
        } else if (!silent) {
            m_ui.ShowInfoMessage(FormatText(message("msgFileCreated"), outputFile));
        }
        // Finished is reported only on this path.
        SetStatus(ExportFinished);
    } catch (const WriteError& e) {
        // A write error during packing is not passed on, unlike in RunExport; its text goes to
        // ErrorString instead.
        m_resultFile.clear();
        m_errorString = describeWriteError(e);
        SetStatus(ExportFailed);
    } catch (const std::exception& e) {
        // The owner shows its export-error message; the cause goes with it.
        m_resultFile.clear();
        m_errorString = QString::fromUtf8(e.what());
        SetStatus(ExportFailed);
    }
}

void TExportRun::info(const QString& text)
{
    if (OnInfo) {
        OnInfo(text);
    }
}

void TExportRun::note(const QString& text)
{
    if (OnNote) {
        OnNote(text);
    }
}

// The binary copy of a support table beside its text file is kept for other
// tools; nothing of ours reads it. The support folder of an installed program
// is often read-only, so a copy that cannot be written is only noted.
void TExportRun::saveSnapshot(TMemTable& table, const QString& textFile)
{
    const QString error = SaveBinaryCopy(table, textFile);
    if (!error.isEmpty()) {
        // The note names the copy's file and the error text from SaveBinaryCopy.
        note(MessageText("msgSnapshotNotWritten", QVariantList{BinaryCopyName(textFile), error}));
    }
}

// Entries of the part property memo whose id is no number are left out by
// the writers, which note them as they meet them; the user hears of it once
// per record, with its stock number. Checking afterwards costs nothing for
// the records without such entries.
void TExportRun::reportDamagedProperties()
{
    const QStringList bad = TakeDamagedPropertyIds();
    if (bad.isEmpty()) {
        return;
    }
    // The record is named by its LAGER_NR value, or by "?" when there is no dataset or no such
    // column.
    const Field* stockNo =
        Options.DatasetPtr != nullptr ? Options.DatasetPtr->FindField(QStringLiteral("LAGER_NR")) : nullptr;
    note(MessageText(
        "msgBadPropertyIds",
        QVariantList{stockNo != nullptr ? stockNo->AsString() : QStringLiteral("?"), bad.join(QStringLiteral(", "))}));
}

QString TExportRun::message(const char* key) const
{
    // Looks up message text by key through the application module.
    return m_app.GetMessageText(QLatin1String(key));
}
