/*
 * Drives the category mapping editor's window. Open has TPartRefEditor load its tables, binds the
 * main groups, sub-groups and parts to TMemTableModel grids, restores the saved layout and starts
 * a recovery copy. Choosing a main group loads its sub-groups, and choosing a sub-group filters
 * the parts. The parts grid's category column is edited in TCategoryCellDelegate or chosen from
 * the category tree. Editor commands go through run, which turns an AppError into a message and
 * leaves the window open. done asks about unsaved changes before it ends the recovery, stores the
 * layout and closes the editor.
 */
#include "options/part_ref_edit_dlg.h"

#include "ui_part_ref_edit_dlg.h"

#include "app/app_error.h"
#include "app/app_mod.h"
#include "app/enter_key.h"
#include "app/event_pump.h"
#include "app/header_layout.h"
#include "app/layout_sections.h"
#include "app/messages.h"
#include "app/progress_sink.h"
#include "app/user_interaction.h"
#include "app/window_geometry.h"
#include "options/ebay_cat_dlg.h"
#include "options/option_frame.h"
#include "options/part_ref_recovery.h"
#include "table/mem_table_model.h"

#include <QActionGroup>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QProgressDialog>
#include <QShortcut>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTimer>

namespace {

const QString kLayoutSection = LayoutSection::PartRefEditDlg;
const QString kGridLayoutSection = LayoutSection::PartRefEditGrid;
const QString kLeftWidth = LayoutSection::PartRefEditDlgLeftWidth;
const QString kMainGroupsHeight = LayoutSection::PartRefEditDlgMainGroupsHeight;

// Gives the field's column index, or -1 when the table has no field of that name.
int columnOf(const TMemTable& table, const char* name)
{
    const Field* field = table.FindField(QLatin1String(name));
    return field != nullptr ? field->Index() : -1;
}

/** The part grid's presentation: a state picture instead of ERROR, the category id right-aligned. */
class PartGridModel : public QIdentityProxyModel
{
public:
    // Each icon is the desktop theme's icon when the theme has one, and otherwise the style's
    // standard message-box icon.
    PartGridModel(int errorColumn, int categoryColumn, QObject* parent)
        : QIdentityProxyModel(parent)
        , m_errorColumn(errorColumn)
        , m_categoryColumn(categoryColumn)
        , m_invalid(QIcon::fromTheme(QStringLiteral("dialog-error"),
                                     QApplication::style()->standardIcon(QStyle::SP_MessageBoxCritical)))
        , m_missing(QIcon::fromTheme(QStringLiteral("dialog-warning"),
                                     QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning)))
    {
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (index.column() == m_errorColumn) {
            if (role == Qt::DecorationRole) {
                // The picture is chosen from the cell's edit value. Any number other than the two
                // error states, such as a valid part, shows no picture.
                switch (QIdentityProxyModel::data(index, Qt::EditRole).toInt()) {
                case TPartRefEditor::CategoryInvalid:
                    return m_invalid;
                case TPartRefEditor::CategoryMissing:
                    return m_missing;
                default:
                    return {};
                }
            }
            // The state number itself is never shown as text.
            if (role == Qt::DisplayRole) {
                return {};
            }
        }
        // Only the category id column is right-aligned; every other role and column passes through
        // unchanged.
        if (index.column() == m_categoryColumn && role == Qt::TextAlignmentRole) {
            return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
        }
        return QIdentityProxyModel::data(index, role);
    }

private:
    int m_errorColumn;
    int m_categoryColumn;
    QIcon m_invalid;
    QIcon m_missing;
};

} // namespace

/** The category cell's editor: the id as text, with a button that opens the category tree. */
class TCategoryCellDelegate : public QStyledItemDelegate
{
public:
    // The delegate is a child of the dialog and is deleted with it. maxLength is the size of the
    // category field.
    TCategoryCellDelegate(TPartRefEditDlg* dialog, int maxLength)
        : QStyledItemDelegate(dialog)
        , m_dialog(dialog)
        , m_maxLength(maxLength)
    {
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        auto* edit = new QLineEdit(parent);
        // Limits typing to the field's size, so an id never needs more room than the table column
        // has.
        edit->setMaxLength(m_maxLength);
        edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        QAction* button =
            edit->addAction(QIcon::fromTheme(QStringLiteral("document-open"),
                                             edit->style()->standardIcon(QStyle::SP_FileDialogContentsView)),
                            QLineEdit::TrailingPosition);
        button->setToolTip(MessageText("lblChooseCategory"));
        // The QPointer turns null if the dialog is destroyed before the deferred call runs, so the
        // call is skipped rather than made on a deleted window.
        QPointer<TPartRefEditDlg> dialog = m_dialog;
        QObject::connect(button, &QAction::triggered, edit, [dialog] {
            // The tree opens after the click has finished; ChooseCategory closes this editor.
            QTimer::singleShot(0, dialog, [dialog] {
                if (dialog != nullptr) {
                    dialog->ChooseCategory();
                }
            });
        });
        // Remembered so that ChooseCategory and done can close this editor without taking its
        // text. The QPointer clears itself when the grid deletes the editor.
        m_open = edit;
        return edit;
    }

    /** Enter takes what was typed and moves on to the next cell. */
    bool eventFilter(QObject* object, QEvent* event) override
    {
        auto* edit = qobject_cast<QLineEdit*>(object);
        if (edit != nullptr && !edit->isVisible()) {
            // Taken away by the grid (a filtered part table is shown anew after each change):
            // losing the focus then must not hand the text in a second time.
            return false;
        }
        // m_open is cleared first so that a later CloseOpenEditor does not revert an editor whose
        // text is being committed.
        if (edit != nullptr && event->type() == QEvent::KeyPress && IsEnterKey(*static_cast<QKeyEvent*>(event))) {
            m_open = nullptr;
            // MoveToNextCell runs the commit after it has read the current cell and the row count,
            // so it can tell whether the commit took the part out of the grid.
            m_dialog->MoveToNextCell([this, edit] {
                emit commitData(edit);
                // A filtered part table is shown anew after a change, which
                // already took the editor away (and hid it).
                if (edit->isVisible()) {
                    emit closeEditor(edit, QAbstractItemDelegate::NoHint);
                }
            });
            return true;
        }
        // Every other event, and every event on a watched object that is not a line edit, gets the
        // default handling.
        return QStyledItemDelegate::eventFilter(object, event);
    }

    /** Closes an open cell editor without taking what was typed. */
    void CloseOpenEditor()
    {
        if (m_open != nullptr) {
            QLineEdit* edit = m_open;
            // m_open is cleared before the signal is sent, so a nested call finds no editor and
            // does nothing. RevertModelCache drops the typed text.
            m_open = nullptr;
            emit closeEditor(edit, QAbstractItemDelegate::RevertModelCache);
        }
    }

private:
    TPartRefEditDlg* m_dialog;
    int m_maxLength;
    mutable QPointer<QLineEdit> m_open;
};

/** The progress dialog of loading and saving: no cancel button; repaints at most every 30 ms. */
class TPartRefEditDlg::Progress : public ProgressSink
{
public:
    explicit Progress(QWidget* owner)
        : m_owner(owner)
    {
    }

    void SetProgress(const QString& text, bool show, int total) override
    {
        // A show of false closes and deletes the open dialog, if there is one.
        if (!show) {
            m_dialog.reset();
            return;
        }
        // Each call with show true replaces the dialog that was open before. A negative total is
        // raised to 0, and a range of 0 to 0 makes the bar a busy indicator.
        m_dialog = std::make_unique<QProgressDialog>(text, QString(), 0, std::max(total, 0), m_owner);
        m_dialog->setWindowTitle(m_owner->windowTitle());
        m_dialog->setCancelButton(nullptr);
        m_dialog->setWindowModality(Qt::WindowModal);
        m_dialog->setMinimumDuration(0);
        // Without auto close and auto reset, the dialog stays up at its maximum until SetProgress
        // is called with show false.
        m_dialog->setAutoClose(false);
        m_dialog->setAutoReset(false);
        m_dialog->setValue(0);
        m_dialog->show();
        m_value = 0;
        // One pump right away lets the dialog paint before the work starts.
        m_events.PumpNow();
    }

    void StepProgress() override
    {
        // Every step is counted, but the bar is updated only when the pump is due. The value is
        // capped at the maximum, so extra steps do not push past it.
        ++m_value;
        if (m_dialog != nullptr && m_events.Due()) {
            m_dialog->setValue(std::min(m_value, m_dialog->maximum()));
            m_events.PumpNow();
        }
    }

private:
    QWidget* m_owner;
    std::unique_ptr<QProgressDialog> m_dialog;
    // The user's input waits: the editor's tables are in the middle of a change.
    EventPump m_events{QEventLoop::ExcludeUserInputEvents};
    int m_value = 0;
};

// The editor is built from the context's app and ui. The grids have no models until Open.
TPartRefEditDlg::TPartRefEditDlg(const OptionContext& context, QWidget* parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::TPartRefEditDlg>())
    , m_context(context)
    , m_editor(context.app, context.ui)
{
    m_ui->setupUi(this);
    // Only a title and a close button: there are no minimize, maximize or help buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    m_progress = std::make_unique<Progress>(this);
    buildMenus();
    // The parts pane (index 1) takes all the extra width when the window grows.
    m_ui->splitterParts->setStretchFactor(1, 1);
}

TPartRefEditDlg::~TPartRefEditDlg()
{
    // The models are children of the window and outlive the editor's tables: let go of them first.
    for (TMemTableModel* model : {m_mainGroupsModel, m_subGroupsModel, m_partsModel}) {
        if (model != nullptr) {
            model->SetTable(nullptr);
        }
    }
}

void TPartRefEditDlg::buildMenus()
{
    // The menu bar goes into the dialog's layout, because a QDialog has no menu bar of its own.
    m_menuBar = new QMenuBar(this);
    m_menuBar->setObjectName(QStringLiteral("barManager"));
    layout()->setMenuBar(m_menuBar);
    m_menuBar->addAction(m_ui->ItemClose);
    QMenu* file = m_menuBar->addMenu(QStringLiteral("&Datei"));
    file->addAction(m_ui->ItemReload);
    file->addAction(m_ui->ItemSave);
    file->addAction(m_ui->ItemReset);
    QMenu* view = m_menuBar->addMenu(QStringLiteral("&Ansicht"));
    // The group keeps the two view actions exclusive of each other.
    auto* views = new QActionGroup(this);
    views->addAction(m_ui->ItemViewAll);
    views->addAction(m_ui->ItemViewErrors);
    view->addAction(m_ui->ItemViewAll);
    view->addAction(m_ui->ItemViewErrors);
    for (QAction* action : {m_ui->ItemClose, m_ui->ItemReload, m_ui->ItemSave, m_ui->ItemReset}) {
        addAction(action); // the keys work wherever the focus is in the window
    }

    // Close rejects the dialog, and that goes through done and its question about unsaved changes.
    connect(m_ui->ItemClose, &QAction::triggered, this, &QDialog::reject);
    connect(m_ui->ItemReload, &QAction::triggered, this, &TPartRefEditDlg::ItemReloadClick);
    connect(m_ui->ItemSave, &QAction::triggered, this, &TPartRefEditDlg::ItemSaveClick);
    connect(m_ui->ItemReset, &QAction::triggered, this, &TPartRefEditDlg::ItemResetClick);
    // Both view actions share one handler, because applyView reads only the Errors action's state.
    connect(m_ui->ItemViewAll, &QAction::triggered, this, &TPartRefEditDlg::applyView);
    connect(m_ui->ItemViewErrors, &QAction::triggered, this, &TPartRefEditDlg::applyView);
}

// May be called before Open. In that case only the captions are stored, and setUpGrids applies
// them. After Open, the parts model's column is renamed at once.
void TPartRefEditDlg::SetMarketplace(const QString& name)
{
    if (name.isEmpty()) {
        return;
    }
    setWindowTitle(MessageText("lblMarketplaceCategories", name));
    m_categoryCaption = MessageText("lblMarketplaceCategory", name);
    m_choiceCaption = MessageText("lblMarketplaceCategories", name);
    if (m_partsModel != nullptr) {
        m_partsModel->SetColumnCaption(columnOf(m_editor.Parts(), "DESTCODE"), m_categoryCaption);
    }
}

void TPartRefEditDlg::Open(const QString& mappingFile, const QString& categoryFile)
{
    // The order matters: the grids need the editor's tables, restoreLayout needs the grids'
    // headers, and selecting the first main group needs its model.
    m_editor.Open(m_context.data, mappingFile, categoryFile);
    setUpGrids();
    restoreLayout();
    if (m_mainGroupsModel->rowCount() > 0) {
        // Setting the current index fires grdMainGroupsRowChanged, which then selects the first
        // sub-group.
        m_ui->grdMainGroups->setCurrentIndex(m_mainGroupsModel->index(0, 0));
    }
    applyView();
    // Started only after the mapping has been read, so the recovery follows the editor's loaded
    // state.
    m_recovery = std::make_unique<PartRefRecovery>(m_editor, m_context.app, m_context.ui);
    if (!m_recovery->Start()) {
        m_recovery.reset(); // another running program holds it (or no folder): this editor works without
    }
}

void TPartRefEditDlg::setUpGrids()
{
    // Hides every column except the named one. If that name is missing, shownColumn is -1, every
    // column is hidden and the caption is skipped.
    auto setUp =
        [](QTableView* grid, TMemTableModel* model, TMemTable& table, const char* shown, const QString& caption) {
            model->SetTable(&table);
            grid->setModel(model);
            const int shownColumn = columnOf(table, shown);
            for (int c = 0; c < model->columnCount(); ++c) {
                grid->setColumnHidden(c, c != shownColumn);
            }
            if (shownColumn >= 0) {
                model->SetColumnCaption(shownColumn, caption);
            }
            grid->verticalHeader()->setVisible(false);
            grid->horizontalHeader()->setStretchLastSection(true);
        };
    m_mainGroupsModel = new TMemTableModel(this);
    m_subGroupsModel = new TMemTableModel(this);
    setUp(m_ui->grdMainGroups, m_mainGroupsModel, m_editor.MainGroups(), "HPTGRPTEXT", QStringLiteral("Hauptgruppen"));
    setUp(m_ui->grdSubGroups, m_subGroupsModel, m_editor.SubGroups(), "UGRPTEXT", QStringLiteral("Untergruppen"));
    // Connected after setModel, because setModel replaces the view's selection model and would
    // drop a connection made earlier.
    connect(m_ui->grdMainGroups->selectionModel(),
            &QItemSelectionModel::currentRowChanged,
            this,
            &TPartRefEditDlg::grdMainGroupsRowChanged);
    connect(m_ui->grdSubGroups->selectionModel(),
            &QItemSelectionModel::currentRowChanged,
            this,
            &TPartRefEditDlg::grdSubGroupsRowChanged);

    TMemTable& parts = m_editor.Parts();
    const int error = columnOf(parts, "ERROR");
    const int category = columnOf(parts, "DESTCODE");
    m_partsModel = new TMemTableModel(this);
    m_partsModel->SetTable(&parts);
    // The state column gets an empty header, because PartGridModel draws a picture in place of the
    // number.
    m_partsModel->SetColumnCaption(error, QString());
    m_partsModel->SetColumnCaption(columnOf(parts, "UGRPTEXT"), QStringLiteral("Untergruppe"));
    m_partsModel->SetColumnCaption(columnOf(parts, "PART_TEXT"), QStringLiteral("Ersatzteilbezeichnung"));
    m_partsModel->SetColumnCaption(category, m_categoryCaption);
    m_partsModel->SetColumnCaption(columnOf(parts, "PATH"), QStringLiteral("Kategorie"));
    // Only the category id can be edited in the parts grid.
    m_partsModel->SetColumnEditable(category, true);
    // The grid shows the proxy, and the proxy's rows are the parts table's rows one to one.
    auto* shown = new PartGridModel(error, category, this);
    shown->setSourceModel(m_partsModel);

    QTableView* grid = m_ui->grdParts;
    grid->setModel(shown);
    grid->setColumnHidden(columnOf(parts, "PART_CODE"), true);
    grid->setColumnHidden(columnOf(parts, "UGRPCODE"), true);
    grid->verticalHeader()->setVisible(false);
    // The row height follows the font: a font 16 px high gives rows of 24 px.
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 8);
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->horizontalHeader()->setSectionsMovable(true);
    // The state picture leads the row; the category path, last, takes the room that is left.
    grid->horizontalHeader()->moveSection(grid->horizontalHeader()->visualIndex(error), 0);
    grid->setColumnWidth(error, 24);
    grid->setColumnWidth(columnOf(parts, "UGRPTEXT"), 140);
    grid->setColumnWidth(columnOf(parts, "PART_TEXT"), 200);
    grid->setColumnWidth(category, 100);
    // A delegate is set only for the category column, so the other columns keep the default
    // editor.
    m_categoryDelegate = new TCategoryCellDelegate(this, parts.Fields(category).Size());
    grid->setItemDelegateForColumn(category, m_categoryDelegate);

    // The dialog's eventFilter catches Enter on the grid when no cell editor is open.
    grid->installEventFilter(this);

    // The shortcut context includes the grid's children, so F4 also works while the cell editor
    // has the focus.
    auto* f4 = new QShortcut(QKeySequence(Qt::Key_F4), grid);
    f4->setContext(Qt::WidgetWithChildrenShortcut);
    connect(f4, &QShortcut::activated, this, &TPartRefEditDlg::ChooseCategory);
}

void TPartRefEditDlg::applyView()
{
    // In the Errors view the group panel is hidden and the sub-group column is shown, because
    // parts from every sub-group are listed. The All view does the reverse.
    const bool errors = m_ui->ItemViewErrors->isChecked();
    m_editor.SetView(errors ? TPartRefEditor::View::Errors : TPartRefEditor::View::All);
    m_ui->pnlLeft->setVisible(!errors);
    const int subGroupText = columnOf(m_editor.Parts(), "UGRPTEXT");
    if (subGroupText >= 0) {
        m_ui->grdParts->setColumnHidden(subGroupText, !errors);
    }
}

void TPartRefEditDlg::grdMainGroupsRowChanged()
{
    // A row of -1, when there is no current row, or a missing group number column ends here.
    const int row = m_ui->grdMainGroups->currentIndex().row();
    const int column = columnOf(m_editor.MainGroups(), "HPTGRPNR");
    if (row < 0 || column < 0) {
        return;
    }
    const int mainGroup = m_editor.MainGroups().CellValue(row, column).toInt();
    // On opening the editor holds the first main group's sub-groups already: no second query.
    if (m_editor.CurrentMainGroup() != mainGroup && !run([&] { m_editor.SetMainGroup(mainGroup); })) {
        return;
    }
    if (m_subGroupsModel->rowCount() > 0) {
        // Selecting the first sub-group fires grdSubGroupsRowChanged, so the parts follow the new
        // main group.
        m_ui->grdSubGroups->setCurrentIndex(m_subGroupsModel->index(0, columnOf(m_editor.SubGroups(), "UGRPTEXT")));
    }
}

void TPartRefEditDlg::grdSubGroupsRowChanged()
{
    const int row = m_ui->grdSubGroups->currentIndex().row();
    const int column = columnOf(m_editor.SubGroups(), "UGRPCODE");
    if (row < 0 || column < 0) {
        return;
    }
    // The parts are filtered by the sub-group's code, taken as text.
    m_editor.SetSubGroup(m_editor.SubGroups().CellText(row, column));
}

bool TPartRefEditDlg::eventFilter(QObject* watched, QEvent* event)
{
    // Enter on the grid itself moves on without a commit. Enter in an open cell editor is handled
    // by the delegate's filter, which passes a commit.
    if (watched == m_ui->grdParts && event->type() == QEvent::KeyPress && IsEnterKey(*static_cast<QKeyEvent*>(event))) {
        MoveToNextCell();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Steps in visual column order, because sections can be moved. It looks for the next column that
// is not hidden after the current one and otherwise goes to the first visible column of the next
// row.
void TPartRefEditDlg::MoveToNextCell(const std::function<void()>& commit)
{
    QTableView* grid = m_ui->grdParts;
    const QHeaderView* header = grid->horizontalHeader();
    QAbstractItemModel* model = grid->model();
    const QModelIndex current = grid->currentIndex();
    if (!current.isValid()) {
        return;
    }
    int row = current.row();
    const int column = current.column();
    // Counted before the commit so that a part removed by the commit can be detected.
    const int rowsBefore = model->rowCount();
    if (commit) {
        commit();
    }
    // In the view "Fehler" a part leaves as soon as it has a valid category:
    // the part that followed it takes its row, and its first cell is next.
    const bool partLeft = model->rowCount() < rowsBefore;
    auto nextVisible = [&](int from) {
        for (int v = from; v < header->count(); ++v) {
            if (!grid->isColumnHidden(header->logicalIndex(v))) {
                return v;
            }
        }
        return -1;
    };
    // For example, with visible visual columns 0 to 4 and the cursor at 4, nothing follows, so the
    // next cell is the first visible column of row + 1.
    int next = nextVisible(partLeft ? 0 : header->visualIndex(column) + 1);
    if (next < 0) {
        next = nextVisible(0);
        ++row;
    }
    if (next < 0 || model->rowCount() == 0) {
        return;
    }
    // The row is held within the grid. Past the last row, the cursor goes to that same row's first
    // visible cell, and when a part has left, the part that followed it takes its row.
    row = std::min(row, model->rowCount() - 1);
    grid->setCurrentIndex(model->index(row, header->logicalIndex(next)));
}

void TPartRefEditDlg::ChooseCategory()
{
    // An open editor is closed without its text, so the tree starts from the stored id and not
    // from half-typed input.
    m_categoryDelegate->CloseOpenEditor();
    const QModelIndex current = m_ui->grdParts->currentIndex();
    const int category = columnOf(m_editor.Parts(), "DESTCODE");
    if (!current.isValid() || category < 0) {
        return;
    }
    const int row = current.row();
    QString id = m_editor.Parts().CellText(row, category).trimmed();
    // When this returns false the row is left unchanged; otherwise the id is given to SetCategory.
    if (!SelectEbayCategory(m_editor.Categories(), id, this, m_choiceCaption)) {
        return;
    }
    // The row is the proxy's row, and it is the parts table's row because PartGridModel is an
    // identity proxy.
    run([&] { m_editor.SetCategory(row, id); });
}

void TPartRefEditDlg::ItemReloadClick()
{
    // The question is asked only when there are unsaved changes; any answer but Yes keeps them.
    if (m_editor.Modified()
        && m_context.ui.AskQuestion(m_context.app.GetMessageText(QStringLiteral("msgMapFileReload")))
               != DialogResult::Yes) {
        return;
    }
    run([this] { m_editor.LoadMapping(*m_progress); });
}

void TPartRefEditDlg::ItemSaveClick()
{
    run([this] {
        // m_saved is set only after Save returns, so a failed save leaves it as it was.
        m_editor.Save(*m_progress);
        m_saved = true;
    });
}

void TPartRefEditDlg::ItemResetClick()
{
    // Resetting saves at once: what the reference file maps differently is gone. Ctrl+Z is a
    // key many press for "undo", so it asks first (a missing reference file is reported by Reset).
    const QString reference = m_editor.ReferenceFile();
    if (QFileInfo(reference).isFile()
        && m_context.ui.AskQuestion(
               m_context.app.MessageWithValue("msgMapFileReset", QDir::toNativeSeparators(reference)))
               != DialogResult::Yes) {
        return;
    }
    // Reset can only turn m_saved on: a reset that writes nothing keeps an earlier save counted.
    run([this] { m_saved = m_editor.Reset(*m_progress) || m_saved; });
}

// An EAbort ends the command without a message, and an AppError shows its text. Both return false.
// Any other exception goes on to the caller.
bool TPartRefEditDlg::run(const std::function<void()>& command)
{
    try {
        command();
        return true;
    } catch (const EAbort&) {
    } catch (const AppError& e) {
        m_context.ui.ShowErrorMessage(e.message());
    }
    return false;
}

void TPartRefEditDlg::done(int result)
{
    // m_closing stops the question from being asked a second time once closing has begun. Any
    // answer but Yes closes without saving; only a failed save keeps the window open.
    if (!m_closing && m_editor.Modified()) {
        if (m_categoryDelegate != nullptr) {
            // The open cell editor's text is dropped, not saved.
            m_categoryDelegate->CloseOpenEditor();
        }
        const QString question = m_context.app.GetMessageText(QStringLiteral("msgMapFileChanged"));
        if (m_context.ui.AskQuestion(question) == DialogResult::Yes && !run([this] {
                m_editor.Save(*m_progress);
                m_saved = true;
            })) {
            return; // not saved: the changes stay on screen
        }
    }
    m_closing = true;
    if (m_recovery != nullptr) {
        m_recovery->End(); // the user decided about the changes
    }
    // The view goes back to All before the layout is stored. This way the left panel is visible
    // when its splitter sizes are read, and the grid's columns are stored in the All view's state.
    m_ui->ItemViewAll->setChecked(true);
    applyView();
    storeLayout();
    // Closed after storeLayout, because partColumnName reads the parts table's fields.
    m_editor.Close();
    QDialog::done(result);
}

void TPartRefEditDlg::restoreLayout()
{
    const TWindowPlacement placement =
        TWindowPlacement::Load(m_context.app.DialogLayoutFile(), kLayoutSection, {kLeftWidth, kMainGroupsHeight});
    ApplyWindowPlacement(*this, placement);
    if (const int width = placement.extras.value(kLeftWidth, 0); width > 0) {
        // For example, a stored width of 200 in a window 900 wide gives the sizes 200 and 700; the
        // second size is at least 1.
        m_ui->splitterParts->setSizes({width, std::max(this->width() - width, 1)});
    } else {
        // No stored width, or a width of 0, gives the default split of 180 and 540.
        m_ui->splitterParts->setSizes({180, 540});
    }
    if (const int height = placement.extras.value(kMainGroupsHeight, 0); height > 0) {
        m_ui->pnlLeft->setSizes({height, std::max(this->height() - height, 1)});
    }

    // Columns are matched by field name, so a stored layout still fits when the order of the
    // table's fields changes.
    RestoreHeaderLayout(
        *m_ui->grdParts->horizontalHeader(),
        [this](int section) { return partColumnName(section); },
        [this](const QString& name) { return partColumnSection(name); },
        m_context.app.GridLayoutFile(),
        kGridLayoutSection);
}

QString TPartRefEditDlg::partColumnName(int section) const
{
    return m_editor.Parts().Fields(section).FieldName();
}

int TPartRefEditDlg::partColumnSection(const QString& name) const
{
    return columnOf(m_editor.Parts(), name.toLatin1().constData());
}

void TPartRefEditDlg::storeLayout()
{
    TWindowPlacement placement = WindowPlacementOf(*this);
    const QList<int> widths = m_ui->splitterParts->sizes();
    const QList<int> heights = m_ui->pnlLeft->sizes();
    // Only positive sizes are stored. A collapsed pane's 0 is left out, so restoreLayout falls
    // back to its defaults.
    if (!widths.isEmpty() && widths.first() > 0) {
        placement.extras.insert(kLeftWidth, widths.first());
    }
    if (!heights.isEmpty() && heights.first() > 0) {
        placement.extras.insert(kMainGroupsHeight, heights.first());
    }
    placement.Save(m_context.app.DialogLayoutFile(), kLayoutSection); // a lost layout is no reason to stay open

    try {
        SaveHeaderLayout(
            *m_ui->grdParts->horizontalHeader(),
            [this](int section) { return partColumnName(section); },
            m_context.app.GridLayoutFile(),
            kGridLayoutSection);
    } catch (const AppError&) {
        // as above: the layout is a convenience
    }
}

bool EditPartRefMapping(const OptionContext& context,
                        const QString& mappingFile,
                        const QString& categoryFile,
                        QWidget* parent,
                        const QString& marketplace)
{
    TPartRefEditDlg dlg(context, parent);
    // The marketplace is set before Open so that setUpGrids uses its caption. An exception from
    // Open leaves before exec, and the dialog's destructor still runs.
    dlg.SetMarketplace(marketplace);
    dlg.Open(mappingFile, categoryFile);
    dlg.exec();
    // The result comes from Saved, not from exec, so a window closed by Close still reports an
    // earlier save.
    return dlg.Saved();
}
