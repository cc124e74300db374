// The main window's commands on its tables: search, copy, delete, clear, the
// list files and their recovery copy, the pictures and the designations.
// Each gathers what the window knows (settings, selection, answers) and calls
// the core function that does the work; the frame itself is in main_frm.cpp.

#include "app/app_mod.h"
#include "app/confirm_keys.h"
#include "app/format.h"
#include "app/user_interaction.h"
#include "export/export_dlg.h"
#include "export/export_source.h"
#include "export/part_property_var_list_dlg.h"
#include "options/setup_dlg.h"
#include "search/export_grid.h"
#include "search/export_list_file.h"
#include "search/export_list_recovery.h"
#include "search/grid_cell_editors.h"
#include "search/image_editing.h"
#include "search/main_frm.h"
#include "search/replace_dlg.h"
#include "search/search_filter.h"
#include "search/search_panel.h"
#include "search/whole_stock_source.h"
#include "transfer/ftp_transfer_dlg.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QItemSelectionModel>
#include <QLabel>
#include <QTableView>

#include <algorithm>

namespace {

const QString kImageFilter = QStringLiteral("Bilddateien (*.jpg)|*.jpg");

} // namespace

/**
 * Marks the window busy while a long operation walks the tables: the
 * commands that would change them are disabled, closing is refused, and the
 * wait cursor shows. Events still come through the progress display.
 */
class TMainFrm::BusyScope
{
public:
    explicit BusyScope(TMainFrm& frm)
        : m_frm(frm)
        , m_outer(!frm.m_state.busy)
    {
        if (m_outer) {
            m_frm.m_state.busy = true;
            m_frm.updateCommands();
            QApplication::setOverrideCursor(Qt::WaitCursor);
        }
    }
    ~BusyScope()
    {
        if (m_outer) {
            QApplication::restoreOverrideCursor();
            m_frm.m_state.busy = false;
            m_frm.updateCommands();
        }
    }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    TMainFrm& m_frm;
    bool m_outer;
};

QString TMainFrm::message(const char* key) const
{
    return m_app.GetMessageText(QLatin1String(key));
}

void TMainFrm::showNote(const QString& text)
{
    m_note = text;
    m_statusText->setText(text);
}

void TMainFrm::setCommand(MainCommand command, void (TMainFrm::*handler)())
{
    connect(Action(command), &QAction::triggered, this, [this, handler] {
        RunCommand([this, handler] { (this->*handler)(); });
    });
}

void TMainFrm::connectCommands()
{
    setCommand(MainCommand::ItemSearch, &TMainFrm::SearchItemClick);
    setCommand(MainCommand::ItemCopy, &TMainFrm::ItemCopyClick);
    setCommand(MainCommand::ItemDelete, &TMainFrm::ItemDeleteClick);
    setCommand(MainCommand::ItemTableClear, &TMainFrm::ItemTableClearClick);
    setCommand(MainCommand::ItemFileSave, &TMainFrm::ItemFileSaveClick);
    setCommand(MainCommand::ItemfileOpen, &TMainFrm::ItemfileOpenClick);
    setCommand(MainCommand::ItemCheckImages, &TMainFrm::ItemCheckImagesClick);
    setCommand(MainCommand::itemPartPropertyVarList, &TMainFrm::itemPartPropertyVarListClick);
    setCommand(MainCommand::ItemExport, &TMainFrm::StartExport);
    setCommand(MainCommand::exportCompleteItem, &TMainFrm::exportCompleteItemClick);
    setCommand(MainCommand::ItemTrans, &TMainFrm::ItemTransClick);
    setCommand(MainCommand::ItemSetup, &TMainFrm::itemSetupClick);

    TGridCellEditors* editors = m_grid->CellEditors();
    connect(editors, &TGridCellEditors::imageButtonClicked, this, [this](int row) {
        if (!Busy()) {
            RunCommand([this, row] { ChooseImageFiles(row); });
        }
    });
    connect(editors, &TGridCellEditors::designationButtonClicked, this, [this](int row) {
        if (!Busy()) {
            RunCommand([this, row] { ReplaceDesignation(row); });
        }
    });
}

void TMainFrm::SearchItemClick()
{
    const BuiltFilter built = BuildFilter(m_panel->Criteria(m_settings));
    if (built.carNoMissing) {
        m_panel->FocusCarNo();
        m_userInteraction.ShowInfoMessage(message("msgCarNoFailed"));
        return;
    }
    if (!built.filter.isEmpty()) {
        RunSearch(built.filter);
    }
}

void TMainFrm::RunSearch(const QString& filter)
{
    {
        const BusyScope busy(*this);
        ::RunSearch(m_data,
                    filter,
                    m_tblSearch,
                    SearchRowSettings::Of(m_settings),
                    m_images,
                    *this,
                    message("msgLoadingSearchData"));
    }
    gridToFirstRow();
}

void TMainFrm::ItemCopyClick()
{
    if (!m_tblSearch.Active() || m_tblSearch.RecordCount() == 0) {
        return;
    }
    const int found = m_tblSearch.RecordCount();
    int copied = 0;
    {
        const BusyScope busy(*this);
        copied = CopySearchResult(m_tblSearch, m_tblExport, *this, message("msgCopySearchResult"));
    }
    gridToFirstRow();
    // The rows leave the search result either way: say where they went.
    showNote(CopyResultNote(copied, found - copied, message("msgPartsCopied"), message("msgPartsAlreadyListed")));
}

void TMainFrm::ItemDeleteClick()
{
    if (m_shownTable == nullptr) {
        return;
    }
    // The selection as whole rows, each once, in order.
    QList<int> rows;
    for (const QItemSelectionRange& range : m_grid->view()->selectionModel()->selection()) {
        for (int row = range.top(); row <= range.bottom(); ++row) {
            rows.append(row);
        }
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    if (rows.isEmpty()) {
        return;
    }
    const bool confirm =
        m_app.ConfirmEnabled(m_shownTable == &m_tblSearch ? ConfirmKey::DsDeleteSearch : ConfirmKey::DsDeleteExport);
    const int before = m_shownTable->RecordCount();
    int deleted = 0;
    {
        const BusyScope busy(*this);
        deleted = DeleteRows(*m_shownTable, rows, confirm, m_userInteraction, message("msgDSDelete"));
    }
    if (deleted > 0) {
        // The cursor stays where the user works, not at the top of a long list.
        gridToRow(RowAfterDeletion(rows, before));
    }
}

void TMainFrm::ItemTableClearClick()
{
    if (ClearExportTable(m_tblExport,
                         m_app.ConfirmEnabled(ConfirmKey::ClearExportTable),
                         m_userInteraction,
                         message("msgClearExportTable"))) {
        // An emptied list is a new one: the next save must not replace the old file unasked.
        m_document.Emptied(m_tblExport.ChangeCount());
        showListState();
    }
}

void TMainFrm::ItemFileSaveClick()
{
    saveExportList(false);
}

bool TMainFrm::saveExportList(bool intoListFile)
{
    if (!m_tblExport.Active() || m_tblExport.RecordCount() == 0) {
        return false;
    }
    QString file = m_document.fileName;
    // The list's own file is replaced without the overwrite question: the user just said to save into it.
    const bool ownFile = intoListFile && !file.isEmpty();
    if (!ownFile) {
        file = m_settings.dataPath + QLatin1String(kExportListFileName);
        if (!m_userInteraction.SelectSaveFile(file, m_settings.dataPath, QLatin1String(kExportListFilter))) {
            return false;
        }
    }
    bool saved = false;
    {
        const BusyScope busy(*this);
        saved = SaveExportList(m_tblExport,
                               file,
                               !ownFile && m_app.ConfirmEnabled(ConfirmKey::OverWriteDataFile),
                               m_userInteraction,
                               message("msgFileOwerWrite"),
                               this,
                               message("msgSaveExportList"));
    }
    if (saved) {
        m_document.Saved(file, m_tblExport.ChangeCount());
        showListState();
    }
    return saved;
}

void TMainFrm::ItemfileOpenClick()
{
    // The opened list takes the place of this one: unsaved work is not dropped unasked.
    if (!mayDropExportList("msgExportListNotSavedOpen", "msgExportListChangedOpen")) {
        return;
    }
    QString file;
    if (!m_userInteraction.SelectOpenFile(m_settings.dataPath, QLatin1String(kExportListFilter), file)) {
        return;
    }
    const quint64 before = m_tblExport.ChangeCount();
    int removed = 0;
    try {
        const BusyScope busy(*this);
        removed = OpenExportList(m_data, file, m_tblExport, *this, message("msgLagerCheck"));
    } catch (...) {
        // A damaged file leaves the list alone; a failed stock check leaves the file's rows, not all checked.
        if (m_tblExport.ChangeCount() != before) {
            m_document.fileName = file;
        }
        showListState();
        throw;
    }
    m_document.Saved(file, m_tblExport.ChangeCount());
    showListState();
    SetCurrentTab(MainTab::Export);
    gridToFirstRow();
    if (removed > 0) {
        // Rows that vanish without a word look like a damaged file.
        showNote(FormatText(message("msgListPartsRemoved"), QString::number(removed)));
    }
}

void TMainFrm::ItemCheckImagesClick()
{
    if (m_shownTable == nullptr || m_settings.imagePath.isEmpty()) {
        return;
    }
    {
        const BusyScope busy(*this);
        InsertImages(*m_shownTable, m_settings.imagePath, *this, message("msgInsertImages"));
    }
    gridToFirstRow();
}

void TMainFrm::ChooseImageFiles(int row)
{
    TMemTable* table = m_shownTable;
    if (table == nullptr || row < 0 || row >= table->RecordCount()) {
        return;
    }
    QStringList files;
    if (!m_userInteraction.SelectOpenFiles(m_settings.imagePath, kImageFilter, files) || files.isEmpty()) {
        return;
    }
    const TChosenImages chosen = ChosenImageNames(files, m_settings.imagePath);
    // Only names the export can find are stored; with none of them the row keeps what it had.
    if (!chosen.names.isEmpty() || (chosen.tooLong.isEmpty() && chosen.outsideFolder.isEmpty())) {
        if (!table->SetRecNo(row + 1)) {
            return;
        }
        if (table->CurrentState() == TMemTable::State::Browse) {
            table->Edit();
        }
        table->FieldByName(QStringLiteral("ImageFileName")).SetAsString(chosen.names);
        table->Post();
    }
    QStringList notes;
    if (!chosen.outsideFolder.isEmpty()) {
        notes << FormatText(message("msgImagesNotInFolder"), chosen.outsideFolder.join(QStringLiteral(", ")));
    }
    if (!chosen.tooLong.isEmpty()) {
        notes << FormatText(message("msgImageNamesTooLong"), chosen.tooLong.join(QStringLiteral(", ")));
    }
    if (!notes.isEmpty()) {
        m_userInteraction.ShowInfoMessage(notes.join(QStringLiteral("\n\n")));
    }
}

void TMainFrm::ReplaceDesignation(int row)
{
    TMemTable* table = m_shownTable;
    if (table == nullptr || row < 0 || row >= table->RecordCount()) {
        return;
    }
    const int column = table->FieldByName(QStringLiteral("ETEIL_BEZ")).Index();
    const QString oldText = table->CellText(row, column);
    QString newText;
    bool allRows = false;
    if (!ExecuteReplaceDlg(this, oldText, newText, allRows)) {
        return;
    }
    const BusyScope busy(*this);
    ReplaceDesignations(*table, oldText, newText, allRows);
}

void TMainFrm::itemPartPropertyVarListClick()
{
    ShowPlaceholderList(m_app, m_data, this);
}

void TMainFrm::gridToRow(int row)
{
    QTableView* view = m_grid->view();
    if (row < 0 || row >= view->model()->rowCount()) {
        return;
    }
    const int column = view->currentIndex().isValid() ? view->currentIndex().column() : 0;
    // That row alone is selected, so the next "Löschen" takes it and nothing else.
    view->selectionModel()->setCurrentIndex(view->model()->index(row, column),
                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    view->scrollTo(view->currentIndex());
}

void TMainFrm::gridToFirstRow()
{
    QTableView* view = m_grid->view();
    if (view->model()->rowCount() > 0) {
        view->setCurrentIndex(
            view->model()->index(0, view->currentIndex().isValid() ? view->currentIndex().column() : 0));
    }
    view->scrollToTop();
}

void TMainFrm::StartExport()
{
    if (!m_tblExport.Active() || m_tblExport.RecordCount() == 0) {
        return;
    }
    ShowExportDialog(this,
                     m_app,
                     m_data,
                     m_userInteraction,
                     ExportSource{.kind = ExportSource::Kind::ExportList,
                                  .dataset = &m_tblExport,
                                  .recordCount = m_tblExport.RecordCount(),
                                  .imageFolder = m_settings.imagePath,
                                  .imagesFromDatabase = m_settings.imagesFromDb,
                                  .directWrite = m_settings.forceWrite});
    // The run walked the list; the grid starts at its top again.
    gridToFirstRow();
}

void TMainFrm::StartExportFromSearch()
{
    if (m_state.tab != MainTab::Search || Busy()) {
        return;
    }
    if (!m_tblExport.Active() || m_tblExport.RecordCount() == 0) {
        showNote(message("msgExportListEmpty"));
        return;
    }
    // The dialog exports the list of the tab "Export": the user sees which rows go out.
    SetCurrentTab(MainTab::Export);
    StartExport();
}

void TMainFrm::exportCompleteItemClick()
{
    TWholeStockSource stock(m_data);
    TWholeStockSource::Options options;
    // Built from the settings only, never from text typed into the window.
    options.filter = WholeStockFilter(m_settings.minPrice, m_settings.bruttoPrice, m_settings.inStockOnly);
    options.imageFolder = m_settings.imagePath;
    options.imagesFromDb = m_settings.imagesFromDb;
    options.images = &m_images;
    options.progress = this;
    Dataset* rows = nullptr;
    {
        const BusyScope busy(*this); // counting the stock takes a moment on a large database
        rows = &stock.Open(options);
    }
    ShowExportDialog(this,
                     m_app,
                     m_data,
                     m_userInteraction,
                     ExportSource{.kind = ExportSource::Kind::WholeStock,
                                  .dataset = rows,
                                  .recordCount = stock.RecordCount(),
                                  .imageFolder = m_settings.imagePath,
                                  .imagesFromDatabase = m_settings.imagesFromDb,
                                  .directWrite = m_settings.forceWrite});
}

void TMainFrm::ItemTransClick()
{
    ShowFtpTransferDlg(m_app, m_data, m_userInteraction, this);
}

void TMainFrm::itemSetupClick()
{
    const bool showImageInfo = m_settings.showImageInfo;
    if (!ShowSetupDlg(m_app, m_data, m_userInteraction, 0, this)) {
        return;
    }
    ReadSettings();
    m_panel->FillCarNumbers(m_settings.minPrice, m_settings.bruttoPrice);
    if (m_settings.showImageInfo != showImageInfo && m_settings.imagesFromDb && m_tblSearch.Active()
        && m_tblSearch.RecordCount() > 0) {
        const BuiltFilter built = BuildFilter(m_panel->Criteria(m_settings));
        if (!built.filter.isEmpty()) {
            RunSearch(built.filter);
        }
    }
}

void TMainFrm::OfferListRecovery()
{
    if (!m_recovery) {
        return;
    }
    // Whatever happens here, the copy follows the list afterwards.
    struct ArmAtEnd
    {
        ExportListRecovery& recovery;
        ~ArmAtEnd() { recovery.Arm(); }
    } armAtEnd{*m_recovery};

    const RecoveryCopy::Found found = m_recovery->Find();
    const auto keepAside = [this](const QString& fault) {
        const QString kept = m_recovery->KeepAside();
        m_userInteraction.ShowErrorMessage(
            FormatText(message("msgRecoveryUnreadable"), QVariantList{fault, QDir::toNativeSeparators(kept)}));
    };
    switch (found.state) {
    case RecoveryCopy::State::None:
        return;
    case RecoveryCopy::State::Unreadable:
        keepAside(found.fault);
        return;
    case RecoveryCopy::State::Present:
        break;
    }
    const QString question = ListRecoveryQuestion(
        message("msgRecoverList"), message("msgRecoverListFile"), message("msgRecoverListNoFile"), found.info);
    if (m_userInteraction.AskRecovery(question) == RecoveryAnswer::Discard) {
        m_recovery->Discard();
        return;
    }

    const quint64 before = m_tblExport.ChangeCount();
    int removed = 0;
    try {
        const BusyScope busy(*this);
        removed = OpenExportList(m_data, found.dataFile, m_tblExport, *this, message("msgLagerCheck"));
    } catch (const std::exception& e) {
        if (m_tblExport.ChangeCount() == before) {
            // The copy itself could not be read: nothing of it was loaded.
            keepAside(QString::fromUtf8(e.what()));
            return;
        }
        // The stock check failed: the copy's rows are in the list, not all of them checked.
        m_document.Recovered(found.info.belongsTo);
        showListState();
        throw;
    }
    m_document.Recovered(found.info.belongsTo);
    showListState();
    SetCurrentTab(MainTab::Export);
    gridToFirstRow();
    showNote(removed > 0 ? FormatText(message("msgListPartsRemoved"), QString::number(removed))
                         : FormatText(message("msgListRestored"), QString::number(m_tblExport.RecordCount())));
}

void TMainFrm::recoveryWritten(const QString& fault)
{
    // Said once when the writes start failing, not at every change.
    if (!fault.isEmpty() && !m_recoveryFailing) {
        showNote(FormatText(message("msgRecoveryWriteFailed"), fault));
    }
    m_recoveryFailing = !fault.isEmpty();
}
