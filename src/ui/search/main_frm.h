#pragma once

#include "app/event_pump.h"
#include "app/progress_sink.h"
#include "images/image_index_cache.h"
#include "search/export_list_document.h"
#include "search/main_commands.h"
#include "search/main_settings.h"
#include "search/main_state.h"
#include "search/progress_display.h"
#include "search/search_tables.h"
#include "table/mem_table.h"

#include <QMainWindow>

#include <array>
#include <functional>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class QProgressBar;
class QTabBar;
class TAppMod;
class ExportListRecovery;
class TExportGrid;
class TSearchPanel;
class TDataMod;
class UserInteraction;

namespace Ui {
class TMainFrm;
}

/**
 * The main window's frame: menus, toolbar and grid context menu from the
 * command table, the tabs "Suche" and "Export" over one grid, the left panel
 * for the search pages, the status bar with the progress display. Which
 * commands are shown and enabled is decided by CommandStatesFor whenever the
 * tab, a table's rows or the settings change.
 */
class TMainFrm : public QMainWindow, public ProgressSink
{
    Q_OBJECT

public:
    static constexpr int kHelpContext = 100;
    static constexpr int kDefaultLeftWidth = 270;

    TMainFrm(TAppMod& app, TDataMod& data, UserInteraction& ui, QWidget* parent = nullptr);
    ~TMainFrm() override;

    /** Rereads the window's settings (folders made usable first) and adjusts columns and commands. */
    void ReadSettings();
    void SetImagesFromDB(bool on);
    void SetShowImageInfo(bool on);
    const MainSettings& Settings() const { return m_settings; }

    /** Starts (text, true, total) or ends ("", false, 0) the progress display in the status bar. */
    void SetProgress(const QString& text, bool show, int total) override;
    /** One step of the progress display; lets pending events through at most every ~30 ms. */
    void StepProgress() override;
    void KeepResponsive() override;
    void SetProgressTotal(int total) override;
    /** Whether a long operation is walking the tables (commands that change them are disabled meanwhile). */
    bool Busy() const { return m_state.busy; }

    // The commands on the tables; each runs through RunCommand when the user starts it.
    /** "Abfrage starten": the criteria of the left panel into a filter, and the search when there is one. */
    void SearchItemClick();
    void RunSearch(const QString& filter);
    void ItemCopyClick();
    void ItemDeleteClick();
    void ItemTableClearClick();
    /** "Datei speichern...": the export list into a file the user chooses. */
    void ItemFileSaveClick();
    void ItemfileOpenClick();
    void ItemCheckImagesClick();
    /** The button of a "Bild(er)" cell: the picture files of that row, chosen by the user. */
    void ChooseImageFiles(int row);
    /** The button of a "Bezeichnung" cell: replaces designations like that row's. */
    void ReplaceDesignation(int row);
    void itemPartPropertyVarListClick();
    /** "Datei erstellen...": the export dialog over the export list (prices gross). */
    void StartExport();
    /**
     * Ctrl+E on the tab "Suche", where "Datei erstellen..." is not shown: the
     * command works on the export list, so the window changes to the tab
     * "Export" and opens the export dialog there; with an empty list the
     * status bar says how to fill it instead.
     */
    void StartExportFromSearch();
    /** "Gesamtes Lager exportieren": the export dialog over the stock the settings select (prices net). */
    void exportCompleteItemClick();
    /** "FTP-Transfer": uploads a file made earlier. */
    void ItemTransClick();
    /**
     * "&Einstellungen": the settings dialog; after Ok the settings are read
     * again, and a changed ShowImageInfo reruns the search so that the
     * picture column is filled anew.
     */
    void itemSetupClick();

    /**
     * Runs a command: an error it throws ends the command and is shown in the
     * error dialog; the window stays usable. Every command handler runs
     * through here, since Qt has no hook for exceptions leaving a slot.
     */
    void RunCommand(const std::function<void()>& command);

    QAction* Action(MainCommand command) const { return m_actions[static_cast<std::size_t>(command)]; }
    QMenu* GridMenu() const { return m_gridMenu; }
    TExportGrid* Grid() const { return m_grid; }
    TMemTable& tblSearch() { return m_tblSearch; }
    TMemTable& tblExport() { return m_tblExport; }
    TMemTable& tblPartGroup();
    TSearchPanel* SearchPanel() const { return m_panel; }
    /** The table the grid shows: tblSearch on "Suche", tblExport on "Export". */
    TMemTable* ShownTable() const { return m_shownTable; }
    MainTab CurrentTab() const { return m_state.tab; }
    void SetCurrentTab(MainTab tab);
    /** The list file the export list belongs to (opened or saved last); empty for a list never saved. */
    QString ExportListFile() const { return m_document.fileName; }
    /** Whether the export list holds changes that closing would lose. */
    bool ExportListUnsaved() const;
    /** The export list's recovery copy; nullptr when another running program holds it. */
    ExportListRecovery* ListRecovery() const { return m_recovery.get(); }

protected:
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;

private:
    class TableWatch;
    class BusyScope;

    void FormCreate();
    void FormClose();
    void buildCommands();
    void cxTabControlChange(int index);
    void itemCloseClick();
    void ItemHelpClick();
    void ItemAboutClick();
    /** Recomputes the command states from the window state and applies them to the actions. */
    void updateCommands();
    /**
     * Follows the export list's state: the caption (which list file is open,
     * whether it has unsaved changes) and the recovery copy.
     */
    void showListState();
    /**
     * At the start: a recovery copy of the export list that a crash left is
     * offered (restored as unsaved changes, or discarded); an unreadable one
     * is kept aside and reported. The copy follows the list from then on.
     */
    void OfferListRecovery();
    void recoveryWritten(const QString& fault);
    /**
     * Saves the export list: into its own file when intoListFile and it has
     * one, else into a file the user chooses (with the overwrite question).
     * Returns whether the list was written; errors throw.
     */
    bool saveExportList(bool intoListFile);
    /** Whether the window may close: the one question that closing asks, and a save when that is the answer. */
    bool FormCloseQuery();
    /**
     * Whether the export list may be replaced: an unsaved list asks whether
     * to save it first (notSavedKey for a list never saved, changedKey with
     * its file), and only a save that succeeded or "Verwerfen" say yes.
     */
    bool mayDropExportList(const char* notSavedKey, const char* changedKey);
    void restorePlacement();
    void storePlacement() const;
    int leftPanelWidth() const;
    void createGrid();
    void showTableInGrid(TMemTable* table);
    void showGridMenu(const QPoint& globalPos);
    void connectCommands();
    /** Moves the grid to the first row of the shown table (after the work that changed it). */
    void gridToFirstRow();
    /** Moves the grid to a row of the shown table, keeping the column; -1 for none. */
    void gridToRow(int row);
    void setCommand(MainCommand command, void (TMainFrm::*handler)());
    QString message(const char* key) const;
    /**
     * Shows the result of a command in the status bar's text panel. A hint
     * covers it only while the mouse is on a command; it stays until the next
     * note or progress display.
     */
    void showNote(const QString& text);

    std::unique_ptr<Ui::TMainFrm> m_ui;
    TAppMod& m_app;
    TDataMod& m_data;
    UserInteraction& m_userInteraction;

    TMemTable m_tblSearch;
    TMemTable m_tblExport;
    TImageIndexCache m_images;
    TSearchPanel* m_panel = nullptr;
    TMemTable* m_shownTable = nullptr;
    std::unique_ptr<TableWatch> m_searchWatch;
    std::unique_ptr<TableWatch> m_watch;

    MainSettings m_settings;
    MainWindowState m_state;
    ExportListDocument m_document;
    std::unique_ptr<ExportListRecovery> m_recovery;
    bool m_recoveryFailing = false; // the last write of the copy failed, and the user was told
    QString m_note;
    std::array<QAction*, kMainCommandCount> m_actions{};
    QAction* m_exportKeyOnSearch = nullptr; // Ctrl+E while "Datei erstellen..." is hidden
    QMenu* m_gridMenu = nullptr;
    QTabBar* m_tabBar = nullptr;
    TExportGrid* m_grid = nullptr;
    QLabel* m_statusText = nullptr;
    QProgressBar* m_progressBar = nullptr;
    QLabel* m_statusInfo = nullptr;
    TProgressDisplay m_progress;
    EventPump m_events;
    int m_leftWidth = kDefaultLeftWidth;
    bool m_closed = false;
};
