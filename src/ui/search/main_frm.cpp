#include "search/main_frm.h"

#include "ui_main_frm.h"

#include "app/about_dlg.h"
#include "app/app_error.h"
#include "app/app_mod.h"
#include "app/confirm_keys.h"
#include "app/format.h"
#include "app/help_window.h"
#include "app/layout_sections.h"
#include "app/user_interaction.h"
#include "app/window_geometry.h"
#include "db/data_mod.h"
#include "search/export_grid.h"
#include "search/export_list_recovery.h"
#include "search/grid_cell_editors.h"
#include "search/search_panel.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QGuiApplication>
#include <QHeaderView>
#include <QIconEngine>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QStyle>
#include <QTabBar>
#include <QTimer>

namespace {

const QString kPlacementSection = LayoutSection::MainFrm;
const QString kLeftWidthKey = LayoutSection::MainFrmLeftWidth;

// Fallback pictures where the desktop has no icon theme.
QStyle::StandardPixmap fallbackIcon(MainCommand command)
{
    switch (command) {
    case MainCommand::ItemExport:
    case MainCommand::exportCompleteItem:
        return QStyle::SP_DialogApplyButton;
    case MainCommand::ItemTrans:
        return QStyle::SP_DriveNetIcon;
    case MainCommand::ItemfileOpen:
        return QStyle::SP_DialogOpenButton;
    case MainCommand::ItemFileSave:
        return QStyle::SP_DialogSaveButton;
    case MainCommand::itemClose:
        return QStyle::SP_DialogCloseButton;
    case MainCommand::ItemSearch:
        return QStyle::SP_FileDialogContentsView;
    case MainCommand::ItemCheckImages:
        return QStyle::SP_FileDialogDetailedView;
    case MainCommand::ItemCopy:
        return QStyle::SP_ArrowRight;
    case MainCommand::ItemDelete:
        return QStyle::SP_TrashIcon;
    case MainCommand::ItemTableClear:
        return QStyle::SP_DialogResetButton;
    case MainCommand::ItemSetup:
    case MainCommand::itemPartPropertyVarList:
        return QStyle::SP_FileDialogListView;
    case MainCommand::ItemHelp:
        return QStyle::SP_DialogHelpButton;
    case MainCommand::ItemAbout:
        return QStyle::SP_MessageBoxInformation;
    }
    return QStyle::SP_CustomBase;
}

/**
 * A command picture that is looked up when it is first drawn: the theme icon,
 * else the style's standard picture. Loading all fifteen at construction costs
 * more than the rest of the window; most of them sit in closed menus.
 */
class LazyIconEngine : public QIconEngine
{
public:
    LazyIconEngine(QString themeName, QStyle::StandardPixmap fallback)
        : m_themeName(std::move(themeName))
        , m_fallback(fallback)
    {
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().pixmap(size, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return icon().availableSizes(mode, state);
    }
    QString iconName() override { return m_themeName; }
    QIconEngine* clone() const override { return new LazyIconEngine(*this); }

private:
    const QIcon& icon()
    {
        if (!m_resolved) {
            m_icon = QIcon::fromTheme(m_themeName);
            if (m_icon.isNull()) {
                m_icon = QApplication::style()->standardIcon(m_fallback);
            }
            m_resolved = true;
        }
        return m_icon;
    }

    QString m_themeName;
    QStyle::StandardPixmap m_fallback;
    QIcon m_icon;
    bool m_resolved = false;
};

// The tabs "Suche" and "Export" are at least 100 pixels wide.
class TabBar : public QTabBar
{
public:
    using QTabBar::QTabBar;

protected:
    QSize tabSizeHint(int index) const override
    {
        QSize size = QTabBar::tabSizeHint(index);
        size.setWidth(qMax(size.width(), 100));
        return size;
    }
};

} // namespace

// Follows the row counts of the two tables so the commands change with them.
class TMainFrm::TableWatch : public TMemTableListener
{
public:
    TableWatch(TMainFrm& frm, TMemTable& table)
        : m_frm(frm)
        , m_table(table)
    {
        m_table.AddListener(this);
    }
    ~TableWatch() override { m_table.RemoveListener(this); }
    TableWatch(const TableWatch&) = delete;
    TableWatch& operator=(const TableWatch&) = delete;

    void rowsAboutToBeInserted(int, int) override {}
    void rowsInserted() override { m_frm.updateCommands(); }
    void rowsAboutToBeRemoved(int, int) override {}
    void rowsRemoved() override { m_frm.updateCommands(); }
    void rowChanged(int) override { m_frm.showListState(); }
    void aboutToReset() override {}
    void reset() override { m_frm.updateCommands(); }

private:
    TMainFrm& m_frm;
    TMemTable& m_table;
};

TMainFrm::TMainFrm(TAppMod& app, TDataMod& data, UserInteraction& ui, QWidget* parent)
    : QMainWindow(parent)
    , m_ui(std::make_unique<Ui::TMainFrm>())
    , m_app(app)
    , m_data(data)
    , m_userInteraction(ui)
{
    m_ui->setupUi(this);
    FormCreate();
}

TMainFrm::~TMainFrm()
{
    m_recovery.reset(); // it follows the export list, which goes with the members
    // The grid (a child, destroyed after the members) must let go of the tables first.
    m_grid->SetTable(nullptr);
    m_watch.reset();
    m_searchWatch.reset();
}

void TMainFrm::FormCreate()
{
    // The two tables carry the columns the parts database delivers.
    const DbFeatures features = m_data.Features();
    DefineSearchTable(m_tblSearch, features);
    DefineExportList(m_tblExport, features);
    m_tblSearch.Open();
    m_tblExport.Open();
    m_document.Emptied(m_tblExport.ChangeCount());
    // Single rows never leave a table unasked; deleting several asks once (ItemDeleteClick).
    m_tblSearch.SetBeforeDelete([this](TMemTable&) {
        ConfirmRowDelete(m_app.ConfirmEnabled(ConfirmKey::DsDeleteSearch), m_userInteraction, message("msgDSDelete"));
    });
    m_tblExport.SetBeforeDelete([this](TMemTable&) {
        ConfirmRowDelete(m_app.ConfirmEnabled(ConfirmKey::DsDeleteExport), m_userInteraction, message("msgDSDelete"));
    });
    m_recovery = std::make_unique<ExportListRecovery>(
        m_tblExport, m_document, m_app.RecoveryFolder(), [this] { return Busy(); });
    QString why;
    if (!m_recovery->Claim(&why)) {
        // Another running program keeps this copy; this one works without.
        qWarning("Portelo: no recovery copy of the export list: %s", qPrintable(why));
        m_recovery.reset();
    } else {
        m_recovery->SetOnWritten([this](const QString& fault) { recoveryWritten(fault); });
        // Once the window runs: a copy left by a crash is offered before it is replaced.
        QTimer::singleShot(0, this, [this] { RunCommand([this] { OfferListRecovery(); }); });
    }
    m_searchWatch = std::make_unique<TableWatch>(*this, m_tblSearch);
    m_watch = std::make_unique<TableWatch>(*this, m_tblExport);

    buildCommands();

    m_panel = new TSearchPanel(m_data, m_ui->pnlLeft);
    m_panel->setObjectName(QStringLiteral("SearchPanel"));
    m_panel->SetCommandRunner([this](const std::function<void()>& action) { RunCommand(action); });
    m_ui->pnlLeftLayout->addWidget(m_panel);
    connect(m_panel, &TSearchPanel::searchRequested, this, [this] {
        if (Action(MainCommand::ItemSearch)->isEnabled()) {
            RunCommand([this] { SearchItemClick(); });
        }
    });

    m_tabBar = new TabBar(m_ui->pnlClient);
    m_tabBar->setObjectName(QStringLiteral("cxTabControl"));
    m_tabBar->setExpanding(false);
    m_tabBar->addTab(QStringLiteral("Suche"));
    m_tabBar->addTab(QStringLiteral("Export"));
    m_ui->pnlClientLayout->addWidget(m_tabBar);
    createGrid();

    m_statusText = new QLabel(this);
    m_statusText->setObjectName(QStringLiteral("StatusPanel0"));
    m_statusText->setMinimumWidth(300);
    m_progressBar = new QProgressBar(this);
    m_progressBar->setObjectName(QStringLiteral("ProgressBar"));
    m_progressBar->setRange(0, 100);
    m_progressBar->setFixedWidth(200);
    m_progressBar->setVisible(false);
    m_statusInfo = new QLabel(this);
    m_statusInfo->setObjectName(QStringLiteral("StatusPanel2"));
    m_ui->StatusBar->addWidget(m_statusText);
    m_ui->StatusBar->addWidget(m_progressBar);
    m_ui->StatusBar->addWidget(m_statusInfo, 1);

    // The left panel keeps its width when the window grows or shrinks.
    m_ui->cxSplitter->setStretchFactor(0, 0);
    m_ui->cxSplitter->setStretchFactor(1, 1);
    restorePlacement();
    // A run ended by a stop signal leaves the loop without closing the window; it keeps its layout all the same.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &TMainFrm::FormClose);

    connect(m_tabBar, &QTabBar::currentChanged, this, &TMainFrm::cxTabControlChange);
    connect(m_ui->cxSplitter, &QSplitter::splitterMoved, this, [this] { m_leftWidth = leftPanelWidth(); });
    SetCurrentTab(MainTab::Search);
    cxTabControlChange(m_tabBar->currentIndex());

    ReadSettings();
    showListState();

    // The selection lists; a list that cannot be read stays empty and the window still opens.
    RunCommand([this] { m_panel->FillLists(); });
    RunCommand([this] { m_panel->FillCarNumbers(m_settings.minPrice, m_settings.bruttoPrice); });
    m_panel->SetStockYardPageVisible(features.HasStockYards());

    QList<double> shippingCosts;
    TMemTable& steps = m_data.tblShippingCosts();
    if (steps.Active() && steps.FindField(QStringLiteral("VERSANDKOSTEN")) != nullptr) {
        for (steps.First(); !steps.Eof(); steps.Next()) {
            shippingCosts.append(steps.FieldByName(QStringLiteral("VERSANDKOSTEN")).AsFloat());
        }
        steps.First();
    }
    m_grid->CellEditors()->SetShippingCosts(shippingCosts);
    connectCommands();
    updateCommands();
}

void TMainFrm::buildCommands()
{
    for (const MainCommandDef& c : MainCommands()) {
        auto* action = new QAction(QIcon(new LazyIconEngine(c.icon, fallbackIcon(c.id))), c.caption, this);
        action->setObjectName(c.item);
        action->setStatusTip(c.hint);
        action->setToolTip(action->statusTip());
        if (!c.key.isEmpty()) {
            action->setShortcut(QKeySequence(c.key, QKeySequence::PortableText));
        }
        m_actions[static_cast<std::size_t>(c.id)] = action;
        addAction(action); // keys work whether or not a menu shows the command
    }
    // "Datei erstellen..." is hidden on the tab "Suche", and a hidden action
    // takes no keys: this one takes Ctrl+E there, so the key is never dead.
    m_exportKeyOnSearch = new QAction(this);
    m_exportKeyOnSearch->setObjectName(QStringLiteral("ItemExportOnSearch"));
    m_exportKeyOnSearch->setShortcut(Action(MainCommand::ItemExport)->shortcut());
    addAction(m_exportKeyOnSearch);
    connect(
        m_exportKeyOnSearch, &QAction::triggered, this, [this] { RunCommand([this] { StartExportFromSearch(); }); });
    connect(Action(MainCommand::itemClose), &QAction::triggered, this, [this] {
        RunCommand([this] { itemCloseClick(); });
    });
    connect(
        Action(MainCommand::ItemHelp), &QAction::triggered, this, [this] { RunCommand([this] { ItemHelpClick(); }); });
    connect(Action(MainCommand::ItemAbout), &QAction::triggered, this, [this] {
        RunCommand([this] { ItemAboutClick(); });
    });

    auto fill = [this](QWidget* target, const QList<CommandPlacement>& entries) {
        for (const CommandPlacement& p : entries) {
            if (p.separatorBefore) {
                auto* line = new QAction(target);
                line->setSeparator(true);
                target->addAction(line);
            }
            target->addAction(Action(p.command));
        }
    };
    for (const CommandMenu& m : MainMenus()) {
        QMenu* menu = m_ui->menuBar->addMenu(m.title);
        menu->setObjectName(QStringLiteral("menu") + QString(m.title).remove(QLatin1Char('&')));
        fill(menu, m.entries);
    }
    fill(m_ui->Symbolleiste, MainToolBar().entries);
    m_ui->Symbolleiste->toggleViewAction()->setVisible(false);
    setContextMenuPolicy(Qt::NoContextMenu); // the bars cannot be switched off
    m_gridMenu = new QMenu(this);
    m_gridMenu->setObjectName(QStringLiteral("GridPopupMenu"));
    fill(m_gridMenu, GridContextMenu());
}

TMemTable& TMainFrm::tblPartGroup()
{
    return m_panel->tblPartGroup();
}

void TMainFrm::createGrid()
{
    m_grid = new TExportGrid(m_ui->pnlClient);
    m_grid->setObjectName(QStringLiteral("grdExport"));
    m_grid->SetRecordsText(m_app.GetMessageText(QStringLiteral("lblRecords")));
    m_grid->CellEditors()->SetMessageFile(m_app.MessageFile());
    connect(m_grid, &TExportGrid::contextMenuRequested, this, &TMainFrm::showGridMenu);
    m_ui->pnlClientLayout->addWidget(m_grid, 1);
    m_grid->ApplyColumnState(m_data.Features(), m_settings.imagesFromDb, m_settings.showImageInfo);
    m_grid->RestoreLayout(m_app.GridLayoutFile());
}

void TMainFrm::showTableInGrid(TMemTable* table)
{
    m_shownTable = table;
    m_grid->SetTable(table);
}

void TMainFrm::showGridMenu(const QPoint& globalPos)
{
    m_gridMenu->popup(globalPos);
}

void TMainFrm::SetCurrentTab(MainTab tab)
{
    m_tabBar->setCurrentIndex(tab == MainTab::Search ? 0 : 1);
}

void TMainFrm::cxTabControlChange(int index)
{
    const bool onSearch = index == 0;
    if (!onSearch && m_ui->pnlLeft->isVisible()) {
        m_leftWidth = leftPanelWidth();
    }
    m_state.tab = onSearch ? MainTab::Search : MainTab::Export;
    m_ui->pnlLeft->setVisible(onSearch);
    // Only the handle: the grid beside it stays usable on both tabs.
    m_ui->cxSplitter->handle(1)->setEnabled(onSearch);
    if (onSearch) {
        m_ui->cxSplitter->setSizes({m_leftWidth, qMax(1, m_ui->cxSplitter->width() - m_leftWidth)});
    }
    showTableInGrid(onSearch ? &m_tblSearch : &m_tblExport);
    updateCommands();
}

void TMainFrm::ReadSettings()
{
    m_settings = ReadMainSettings(m_app, m_userInteraction);
    SetImagesFromDB(m_settings.imagesFromDb);
    SetShowImageInfo(m_settings.showImageInfo);
}

void TMainFrm::SetImagesFromDB(bool on)
{
    m_settings.imagesFromDb = on;
    m_state.imagesFromDb = on;
    m_grid->ApplyColumnState(m_data.Features(), m_settings.imagesFromDb, m_settings.showImageInfo);
    updateCommands();
}

void TMainFrm::SetShowImageInfo(bool on)
{
    m_settings.showImageInfo = on;
    m_grid->ApplyColumnState(m_data.Features(), m_settings.imagesFromDb, m_settings.showImageInfo);
}

void TMainFrm::updateCommands()
{
    if (m_actions[0] == nullptr) {
        return; // still being built
    }
    m_state.searchRows = m_tblSearch.Active() ? m_tblSearch.RecordCount() : 0;
    m_state.exportRows = m_tblExport.Active() ? m_tblExport.RecordCount() : 0;
    const MainCommandStates states = CommandStatesFor(m_state);
    for (std::size_t i = 0; i < kMainCommandCount; ++i) {
        m_actions[i]->setVisible(states[i].shown);
        m_actions[i]->setEnabled(states[i].enabled);
    }
    m_exportKeyOnSearch->setEnabled(!StateOf(states, MainCommand::ItemExport).shown && !m_state.busy);
    showListState();
}

bool TMainFrm::ExportListUnsaved() const
{
    return m_tblExport.Active() && m_document.Unsaved(m_tblExport.ChangeCount(), m_tblExport.RecordCount());
}

void TMainFrm::showListState()
{
    const QString title = MainWindowTitle(m_document, ExportListUnsaved(), message("lblNewExportList"));
    if (title != windowTitle()) {
        setWindowTitle(title);
    }
    if (m_recovery) {
        m_recovery->Update();
    }
}

void TMainFrm::SetProgress(const QString& text, bool show, int total)
{
    m_note.clear(); // the note of an earlier command is stale now
    m_progress.SetProgress(text, show, total);
    m_progressBar->setValue(0);
    m_statusText->setText(text);
    m_progressBar->setVisible(show);
    m_events.Restart();
}

void TMainFrm::StepProgress()
{
    if (m_progress.StepProgress()) {
        m_progressBar->setValue(m_progress.position());
    }
    KeepResponsive();
}

void TMainFrm::SetProgressTotal(int total)
{
    m_progress.SetTotal(total);
    m_progressBar->setValue(m_progress.position());
    KeepResponsive();
}

void TMainFrm::KeepResponsive()
{
    m_events.Pump();
}

void TMainFrm::RunCommand(const std::function<void()>& command)
{
    try {
        command();
    } catch (const EAbort&) {
        // ended on purpose, nothing to show
    } catch (const AppError& e) {
        m_userInteraction.ShowErrorMessage(e.message());
    } catch (const std::exception& e) {
        m_userInteraction.ShowErrorMessage(QString::fromUtf8(e.what()));
    }
}

void TMainFrm::itemCloseClick()
{
    close();
}

void TMainFrm::ItemHelpClick()
{
    ShowHelpTopic(m_app, kHelpContext, this);
}

void TMainFrm::ItemAboutClick()
{
    ShowAbout(this, m_app);
}

bool TMainFrm::event(QEvent* event)
{
    if (event->type() == QEvent::StatusTip) {
        // Hints go to panel 0 instead of covering the whole status bar; when
        // the mouse leaves the command, the note of the last command is back.
        const QString tip = static_cast<QStatusTipEvent*>(event)->tip();
        m_statusText->setText(tip.isEmpty() ? m_note : tip);
        return true;
    }
    return QMainWindow::event(event);
}

void TMainFrm::closeEvent(QCloseEvent* event)
{
    if (Busy()) {
        // A table cannot be emptied under a running loop; the work ends soon on its own.
        event->ignore();
        return;
    }
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    if (m_recovery) {
        // Saved or discarded by the user's own answer: nothing is left to recover.
        m_recovery->End();
    }
    FormClose();
    event->accept();
}

bool TMainFrm::FormCloseQuery()
{
    const bool unsaved = ExportListUnsaved();
    switch (ClosingQuestionFor(unsaved, m_app.ConfirmEnabled(ConfirmKey::AppExit))) {
    case ClosingQuestion::None:
        return true;
    case ClosingQuestion::AppExit:
        return m_userInteraction.AskQuestion(message("msgAppExit")) == DialogResult::Yes;
    case ClosingQuestion::SaveList:
        break;
    }
    // A cancelled file choice, a refused overwrite or a failed write keep the program open.
    return mayDropExportList("msgExportListNotSaved", "msgExportListChanged");
}

bool TMainFrm::mayDropExportList(const char* notSavedKey, const char* changedKey)
{
    if (!ExportListUnsaved()) {
        return true;
    }
    const QString question = m_document.fileName.isEmpty()
                                 ? message(notSavedKey)
                                 : FormatText(message(changedKey), QDir::toNativeSeparators(m_document.fileName));
    switch (m_userInteraction.AskSaveChanges(question)) {
    case SaveChangesAnswer::Discard:
        return true;
    case SaveChangesAnswer::Cancel:
        return false;
    case SaveChangesAnswer::Save:
        break;
    }
    bool saved = false;
    RunCommand([this, &saved] { saved = saveExportList(true); });
    return saved;
}

void TMainFrm::FormClose()
{
    if (m_closed) {
        return;
    }
    m_closed = true;
    if (m_recovery) {
        // Stopped without closing (a stop signal, the session ending): the last change goes into the copy.
        m_recovery->Flush();
    }
    m_panel->ReleaseStockYards();
    try {
        m_grid->SaveLayout(m_app.GridLayoutFile());
    } catch (const AppError&) {
        // a lost column layout is no reason to keep the window open
    }
    storePlacement();
}

int TMainFrm::leftPanelWidth() const
{
    const QList<int> sizes = m_ui->cxSplitter->sizes();
    return !sizes.isEmpty() && sizes.first() > 0 ? sizes.first() : m_leftWidth;
}

void TMainFrm::restorePlacement()
{
    const TWindowPlacement p = TWindowPlacement::Load(m_app.DialogLayoutFile(), kPlacementSection, {kLeftWidthKey});
    m_leftWidth = qMax(m_ui->pnlLeft->minimumWidth(), p.extras.value(kLeftWidthKey, kDefaultLeftWidth));
    ApplyWindowPlacement(*this, p);
    m_ui->cxSplitter->setSizes({m_leftWidth, qMax(1, width() - m_leftWidth)});
}

void TMainFrm::storePlacement() const
{
    TWindowPlacement p = WindowPlacementOf(*this);
    p.extras.insert(kLeftWidthKey, m_ui->pnlLeft->isVisible() ? leftPanelWidth() : m_leftWidth);
    p.Save(m_app.DialogLayoutFile(), kPlacementSection); // a lost placement is no reason to keep the window open
}
