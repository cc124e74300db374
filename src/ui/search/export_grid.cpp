/*
 * A QTableView over a TMemTableModel, with a footer row and a delegate for cell editing. How
 * columns look comes from the grid column catalog (FindGridColumn), keyed by field name, and from
 * three pieces of state: m_order, m_widths and m_userHidden. These are saved and restored through
 * GridLayoutStore. Each model reset runs applyPresentation, which sets captions, editability,
 * pictures, order and widths, then applyVisibility. m_applying makes the header signal handlers
 * ignore the moves and resizes the code makes itself, so only the user's changes reach the stored
 * layout.
 */
#include "search/export_grid.h"

#include "app/grid_layout_store.h"
#include "app/header_layout.h"
#include "app/layout_sections.h"
#include "search/grid_cell_editors.h"
#include "search/grid_columns.h"
#include "search/grid_footer.h"
#include "table/mem_table.h"
#include "table/mem_table_model.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString kLayoutSection = LayoutSection::ExportGrid;
constexpr int kMinRowHeight = 21;

// Our own small pictures, used when the icon theme has none.
QPixmap paintedPicture(const QString& column)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // LP_KFZ and HasImages have their own pictures, and any other column name gets the price tag.
    if (column == QLatin1String("LP_KFZ")) {
        // A car: the part still sits in a vehicle.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x2a, 0x6f, 0xb8));
        QPainterPath body;
        body.addRoundedRect(QRectF(1, 7, 14, 5), 1.5, 1.5);
        body.addRoundedRect(QRectF(4, 3.5, 8, 5), 1.5, 1.5);
        p.drawPath(body.simplified());
        p.setBrush(QColor(0x20, 0x20, 0x20));
        p.drawEllipse(QRectF(2.5, 10.5, 4, 4));
        p.drawEllipse(QRectF(9.5, 10.5, 4, 4));
    } else if (column == QLatin1String("HasImages")) {
        // A camera: the image database holds pictures of the part.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x44, 0x44, 0x44));
        p.drawRoundedRect(QRectF(1, 4.5, 14, 9.5), 1.5, 1.5);
        p.drawRect(QRectF(5, 2.5, 5, 2.5));
        p.setBrush(QColor(0xe8, 0xe8, 0xe8));
        p.drawEllipse(QRectF(5, 6, 6, 6));
    } else {
        // A price tag: the part is offered with an eBay number.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xe5, 0x32, 0x38));
        QPainterPath tag;
        tag.moveTo(1, 8);
        tag.lineTo(6, 2);
        tag.lineTo(15, 2);
        tag.lineTo(15, 14);
        tag.lineTo(6, 14);
        tag.closeSubpath();
        p.drawPath(tag);
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(5, 6.5, 3, 3));
    }
    return pixmap;
}

QIcon gridPicture(const QString& column)
{
    // Only HasImages has a theme name; QIcon::fromTheme returns the painted fallback when the
    // theme lacks it. The other columns always use the painted picture.
    static const QHash<QString, QString> themeNames = {
        {QStringLiteral("HasImages"), QStringLiteral("camera-photo")},
    };
    const QIcon fallback(paintedPicture(column));
    const QString themeName = themeNames.value(column);
    return themeName.isEmpty() ? fallback : QIcon::fromTheme(themeName, fallback);
}

} // namespace

TExportGrid::TExportGrid(QWidget* parent)
    : QWidget(parent)
    , m_view(new QTableView(this))
    , m_model(new TMemTableModel(this))
    , m_footer(new TGridFooter(m_view, this))
    , m_editors(new TGridCellEditors(this))
    , m_order(NormalizeGridColumnOrder({}))
{
    setObjectName(QStringLiteral("grdExport"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_view);
    layout->addWidget(m_footer);

    m_view->setObjectName(QStringLiteral("grdExportView"));
    m_view->setModel(m_model);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_view->setItemDelegate(m_editors);
    // Any key typed in a cell starts editing it, besides double-click and the platform's edit key.
    m_view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                            | QAbstractItemView::AnyKeyPressed);
    m_view->installEventFilter(this);
    m_view->setTextElideMode(Qt::ElideRight);
    m_view->setWordWrap(false);
    m_view->setSortingEnabled(false);
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);

    // Rows have one height (at least 21 px, more for a larger font), so a
    // hundred thousand rows cost no measuring.
    QHeaderView* rows = m_view->verticalHeader();
    rows->setMinimumSectionSize(kMinRowHeight);
    // For example, a font 17 px high gives rows of 23 px, and one 12 px high stays at the minimum
    // 21.
    rows->setDefaultSectionSize(std::max(kMinRowHeight, fontMetrics().height() + 6));
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setFixedWidth(14); // the row indicator; selected rows are highlighted there
    rows->setHighlightSections(true);

    QHeaderView* header = m_view->horizontalHeader();
    header->setSectionsMovable(true);
    header->setHighlightSections(false);
    header->setStretchLastSection(false);
    header->setMinimumSectionSize(16); // the picture columns are 20 px wide
    header->setContextMenuPolicy(Qt::CustomContextMenu);

    connect(m_view, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        emit contextMenuRequested(m_view->viewport()->mapToGlobal(pos));
    });
    connect(header, &QWidget::customContextMenuRequested, this, [this, header](const QPoint& pos) {
        const std::unique_ptr<QMenu> menu = CreateColumnMenu();
        menu->exec(header->mapToGlobal(pos));
    });
    connect(header, &QHeaderView::sectionMoved, this, [this] {
        // Only moves the user makes are taken into m_order; during applyPresentation and
        // applyVisibility the flag is set.
        if (!m_applying) {
            takeOrderFromHeader();
        }
    });
    connect(header, &QHeaderView::sectionResized, this, [this](int section, int, int newSize) {
        // Only the user's resizes of columns the catalog knows are recorded. A size of 0 means a
        // hidden section and would overwrite the width.
        if (m_applying || newSize <= 0 || m_table == nullptr || section >= m_table->FieldCount()) {
            return;
        }
        if (const GridColumn* c = FindGridColumn(m_table->Fields(section).FieldName())) {
            m_widths.insert(c->name, newSize);
        }
    });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        applyPresentation();
        updateFooter();
    });
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &TExportGrid::updateFooter);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &TExportGrid::updateFooter);

    setMinimumSize(300, 150);
}

TExportGrid::~TExportGrid()
{
    m_model->SetTable(nullptr); // stop listening before the view goes
}

bool TExportGrid::eventFilter(QObject* watched, QEvent* event)
{
    // In a picture cell F4 opens the file choice, as the cell's button does,
    // and Ctrl+Del clears the cell; neither reaches the window's command on
    // the same key ("Tabelle leeren", "Löschen" of the whole row).
    if (watched == m_view && (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const QModelIndex current = m_view->currentIndex();
        const bool pictureCell =
            current.isValid()
            && TGridCellEditors::ColumnName(current).compare(QLatin1String("ImageFileName"), Qt::CaseInsensitive) == 0
            && m_model->ColumnEditable(current.column());
        const bool chooseKey = key->key() == Qt::Key_F4 && key->modifiers() == Qt::NoModifier;
        const bool clearKey = TGridCellEditors::IsClearKey(*key);
        // Accepting the ShortcutOverride keeps the window's shortcut from firing, and the action
        // itself happens only on the KeyPress that follows.
        if (pictureCell && (chooseKey || clearKey)) {
            event->accept();
            if (event->type() == QEvent::KeyPress && chooseKey) {
                emit m_editors->imageButtonClicked(current.row());
            } else if (event->type() == QEvent::KeyPress) {
                // Ctrl+Del clears the cell by writing a null value through the model.
                m_model->setData(current, QVariant(), Qt::EditRole);
            }
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

QTableView* TExportGrid::view() const
{
    return m_view;
}

void TExportGrid::SetTable(TMemTable* table)
{
    m_table = table;
    m_model->SetTable(table); // the reset applies the presentation
}

void TExportGrid::SetRecordsText(const QString& text)
{
    m_recordsText = text;
    updateFooter();
}

void TExportGrid::ApplyColumnState(const DbFeatures& features, bool imagesFromDb, bool showImageInfo)
{
    m_dbFeatures = features;
    m_imagesFromDb = imagesFromDb;
    m_showImageInfo = showImageInfo;
    // These settings change only which columns may show, so presentation and order are left alone.
    applyVisibility();
}

QList<GridColumnLayout> TExportGrid::layoutColumns(bool storedOnly) const
{
    QList<GridColumnLayout> columns;
    for (const QString& name : m_order) {
        const GridColumn* c = FindGridColumn(name);
        // Columns unknown to the catalog are dropped. With storedOnly, so are those whose rule is
        // Never. A width missing from m_widths falls back to the catalog's default.
        if (c != nullptr && (!storedOnly || c->rule != GridColumnRule::Never)) {
            columns.append({name, m_widths.value(name, c->width), !m_userHidden.contains(name)});
        }
    }
    return columns;
}

void TExportGrid::SaveLayout(const QString& gridLayoutFile) const
{
    GridLayoutStore(gridLayoutFile, kLayoutSection).Save(layoutColumns(true));
}

void TExportGrid::RestoreLayout(const QString& gridLayoutFile)
{
    // The current layout serves as the default for what the file lacks. The widths and hidden set
    // are rebuilt from scratch.
    const QList<GridColumnLayout> restored = GridLayoutStore(gridLayoutFile, kLayoutSection).Load(layoutColumns(true));
    QStringList order;
    m_widths.clear();
    m_userHidden.clear();
    for (const GridColumnLayout& c : restored) {
        order.append(c.name);
        const GridColumn* column = FindGridColumn(c.name);
        // Fixed columns keep their width whatever the file says.
        m_widths.insert(c.name, column->fixedWidth ? column->width : c.width);
        // A hidden flag is kept only for columns the menu offers, so no column stays hidden
        // without a menu entry to show it again.
        if (!c.visible && GridColumnOffered(*column)) {
            m_userHidden.insert(c.name);
        }
    }
    m_order = NormalizeGridColumnOrder(order);
    applyPresentation();
}

QModelIndexList TExportGrid::SelectedRows() const
{
    QModelIndexList rows = m_view->selectionModel()->selectedRows();
    // selectedRows comes in the order of selection, so the rows are sorted by row number.
    std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    return rows;
}

std::unique_ptr<QMenu> TExportGrid::CreateColumnMenu()
{
    auto menu = std::make_unique<QMenu>(this);
    for (const QString& name : m_order) {
        const GridColumn* c = FindGridColumn(name);
        // The menu lists columns the catalog offers that the database and image settings allow.
        // Once a table is set, the column must also be in it.
        if (!GridColumnOffered(*c) || !allowed(name) || (m_table != nullptr && sectionOf(name) < 0)) {
            continue;
        }
        QAction* action = menu->addAction(c->caption.trimmed());
        action->setObjectName(name);
        action->setCheckable(true);
        action->setChecked(!m_userHidden.contains(name));
        connect(action, &QAction::toggled, this, [this, name](bool on) { setUserVisible(name, on); });
    }
    return menu;
}

QString TExportGrid::FooterText(const QString& columnName) const
{
    const int section = sectionOf(columnName);
    return section < 0 ? QString() : m_footer->Text(section);
}

QRect TExportGrid::FooterRect(const QString& columnName) const
{
    const QRect cell = m_footer->CellRect(sectionOf(columnName));
    // The footer cell is translated to global coordinates. A column without a visible cell gives a
    // null rectangle.
    return cell.isEmpty() ? QRect() : cell.translated(m_footer->mapToGlobal(QPoint(0, 0)));
}

QStringList TExportGrid::VisibleColumns() const
{
    QStringList names;
    const QHeaderView* header = m_view->horizontalHeader();
    // Walks the header's visual order, so the names come as the user sees them. Hidden sections
    // and calls without a table give no names.
    for (int v = 0; v < header->count(); ++v) {
        const int section = header->logicalIndex(v);
        if (!header->isSectionHidden(section) && m_table != nullptr) {
            names.append(m_table->Fields(section).FieldName());
        }
    }
    return names;
}

int TExportGrid::sectionOf(const QString& name) const
{
    // When no table is set, or the model's column count differs from the table's field count, no
    // name has a section.
    if (m_table == nullptr || m_model->columnCount() != m_table->FieldCount()) {
        return -1;
    }
    const Field* field = m_table->FindField(name);
    return field == nullptr ? -1 : field->Index();
}

bool TExportGrid::allowed(const QString& name) const
{
    const GridColumn* c = FindGridColumn(name);
    return c != nullptr && GridColumnAllowed(*c, m_dbFeatures, m_imagesFromDb, m_showImageInfo);
}

void TExportGrid::applyPresentation()
{
    if (m_table == nullptr || m_model->columnCount() != m_table->FieldCount()) {
        return;
    }
    m_applying = true;
    QHeaderView* header = m_view->horizontalHeader();
    // Fields the catalog does not know keep the model's defaults; applyVisibility hides them.
    for (int section = 0; section < m_model->columnCount(); ++section) {
        const GridColumn* c = FindGridColumn(m_table->Fields(section).FieldName());
        if (c == nullptr) {
            continue;
        }
        m_model->SetColumnCaption(section, c->hideCaption ? QString() : c->caption);
        m_model->SetColumnEditable(section, !c->readOnly);
        if (c->picture) {
            m_model->SetColumnPicture(section, gridPicture(c->name));
        }
        header->setSectionResizeMode(section, c->fixedWidth ? QHeaderView::Fixed : QHeaderView::Interactive);
    }
    // The grid's columns first, in the layout's order and with their widths; the table's other columns after
    // them, never shown.
    ApplyHeaderColumnLayout(*header, layoutColumns(false), [this](const QString& name) { return sectionOf(name); });
    m_applying = false;
    applyVisibility();
}

void TExportGrid::applyVisibility()
{
    if (m_table == nullptr || m_model->columnCount() != m_table->FieldCount()) {
        return;
    }
    m_applying = true;
    QHeaderView* header = m_view->horizontalHeader();
    for (int section = 0; section < m_model->columnCount(); ++section) {
        const GridColumn* c = FindGridColumn(m_table->Fields(section).FieldName());
        // A column shows only when the catalog knows its field, the settings allow it and the user
        // has not hidden it.
        const bool shown = c != nullptr && allowed(c->name) && !m_userHidden.contains(c->name);
        header->setSectionHidden(section, !shown);
        // A section hidden earlier may come back with size 0; it then gets its recorded width or
        // the catalog default.
        if (shown && header->sectionSize(section) <= 0) {
            header->resizeSection(section, m_widths.value(c->name, c->width));
        }
    }
    m_applying = false;
    m_footer->update();
}

void TExportGrid::updateFooter()
{
    m_footer->Clear();
    // The footer shows the records text under LAGER_NR and the row count under UGRPTEXT. Either is
    // left out when the table lacks that column.
    const int number = sectionOf(QStringLiteral("LAGER_NR"));
    if (number >= 0) {
        m_footer->SetText(number, m_recordsText);
    }
    const int subgroup = sectionOf(QStringLiteral("UGRPTEXT"));
    if (subgroup >= 0) {
        m_footer->SetText(subgroup, QString::number(m_model->rowCount()));
    }
}

void TExportGrid::takeOrderFromHeader()
{
    if (m_table == nullptr) {
        return;
    }
    QStringList shownOrder;
    const auto gridColumnName = [this](int section) {
        const GridColumn* c = FindGridColumn(m_table->Fields(section).FieldName());
        return c != nullptr ? c->name : QString();
    };
    for (const GridColumnLayout& c : HeaderColumnLayout(*m_view->horizontalHeader(), gridColumnName)) {
        shownOrder.append(c.name);
    }
    // Columns this table lacks keep following the column they followed.
    QStringList order = shownOrder;
    for (qsizetype i = 0; i < m_order.size(); ++i) {
        if (!order.contains(m_order[i])) {
            const qsizetype after = i == 0 ? -1 : order.indexOf(m_order[i - 1]);
            order.insert(after + 1, m_order[i]);
        }
    }
    // PinGridColumns moves pinned columns back to their places. When that changed anything, the
    // header is rearranged to match.
    m_order = PinGridColumns(order);
    if (m_order != order) {
        applyPresentation(); // a pinned column was moved away: put it back
    }
}

void TExportGrid::setUserVisible(const QString& name, bool visible)
{
    if (visible) {
        m_userHidden.remove(name);
    } else {
        m_userHidden.insert(name);
    }
    // Only visibility is reapplied; order and widths stay as they were.
    applyVisibility();
}
