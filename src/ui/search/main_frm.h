#pragma once

#include "search/main_commands.h"
#include "search/main_settings.h"
#include "search/main_state.h"
#include "search/progress_display.h"
#include "table/mem_table.h"

#include <QElapsedTimer>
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
class TExportGrid;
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
class TMainFrm : public QMainWindow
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
    void SetProgress(const QString& text, bool show, int total);
    /** One step of the progress display; lets pending events through at most every ~30 ms. */
    void StepProgress();

    /**
     * Runs a command: an error it throws ends the command and is shown in the
     * error dialog; the window stays usable. Every command handler runs
     * through here, since Qt has no hook for exceptions leaving a slot.
     */
    void RunCommand(const std::function<void()>& command);

    /**
     * Whether a command's function is attached. A command without one follows
     * the show/hide rules but stays disabled, its hint saying it comes later.
     */
    void SetCommandAvailable(MainCommand command, bool available);

    QAction* Action(MainCommand command) const { return m_actions[static_cast<std::size_t>(command)]; }
    QMenu* GridMenu() const { return m_gridMenu; }
    TExportGrid* Grid() const { return m_grid; }
    TMemTable& tblSearch() { return m_tblSearch; }
    TMemTable& tblExport() { return m_tblExport; }
    TMemTable& tblPartGroup() { return m_tblPartGroup; }
    /** The table the grid shows: tblSearch on "Suche", tblExport on "Export". */
    TMemTable* ShownTable() const { return m_shownTable; }
    MainTab CurrentTab() const { return m_state.tab; }
    void SetCurrentTab(MainTab tab);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;

private:
    class TableWatch;

    void FormCreate();
    void FormClose();
    void buildCommands();
    void cxTabControlChange(int index);
    void itemCloseClick();
    void ItemHelpClick();
    void ItemAboutClick();
    /** Recomputes the command states from the window state and applies them to the actions. */
    void updateCommands();
    void restorePlacement();
    void storePlacement() const;
    int leftPanelWidth() const;
    void createGrid();
    void showTableInGrid(TMemTable* table);
    void showGridMenu(const QPoint& globalPos);

    std::unique_ptr<Ui::TMainFrm> m_ui;
    TAppMod& m_app;
    TDataMod& m_data;
    UserInteraction& m_userInteraction;

    TMemTable m_tblSearch;
    TMemTable m_tblExport;
    TMemTable m_tblPartGroup;
    TMemTable* m_shownTable = nullptr;
    std::unique_ptr<TableWatch> m_searchWatch;
    std::unique_ptr<TableWatch> m_watch;

    MainSettings m_settings;
    MainWindowState m_state;
    std::array<QAction*, kMainCommandCount> m_actions{};
    QMenu* m_gridMenu = nullptr;
    QTabBar* m_tabBar = nullptr;
    TExportGrid* m_grid = nullptr;
    QLabel* m_statusText = nullptr;
    QProgressBar* m_progressBar = nullptr;
    QLabel* m_statusInfo = nullptr;
    TProgressDisplay m_progress;
    QElapsedTimer m_sinceEvents;
    int m_leftWidth = kDefaultLeftWidth;
    bool m_closed = false;
};
