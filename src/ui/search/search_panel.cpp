/*
 * Builds the left search panel and keeps its selection lists in step with TSearchSelection:
 * choosing a maker refills the models, choosing a main group refills sub groups and parts, and
 * choosing a sub group refills the parts. Lists are refilled with their signals blocked, so a
 * refill never starts the cascade by itself. The free-text search fills m_tblPartSearch, which is
 * then regrouped into a tree model whose part rows carry their code under a custom role. Criteria
 * collects the page indices, the held selection values, the focused part and construction group,
 * and the settings into one value. Actions that may fail go through run, which uses the injected
 * runner when one is set.
 */
#include "search/search_panel.h"

#include "ui_search_panel.h"

#include "db/data_mod.h"
#include "search/main_settings.h"
#include "search/stock_yard_range_frame.h"
#include "table/mem_table_model.h"

#include <QCollator>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QStyle>

#include <map>

namespace {

// Only part rows carry this role; group rows lack it, which is how the double-click handler and
// focusedPartCode tell the two kinds of row apart.
constexpr int kPartCodeRole = Qt::UserRole + 1;

// Shows a selection list without choosing an entry: the held value changes only when the user chooses one.
void fillCombo(QComboBox* combo, const QList<TzdLookUp>& entries)
{
    // Without the blocker, adding the first entry to an empty combo would make it current and emit
    // currentIndexChanged(0), which would run the cascade for an entry the user never chose.
    const QSignalBlocker block(combo);
    combo->clear();
    for (const TzdLookUp& entry : entries) {
        combo->addItem(entry.text, entry.value);
    }
    combo->setCurrentIndex(-1);
}

// Empties a dependent list, such as the models before a maker is chosen, without emitting a
// change.
void clearCombo(QComboBox* combo)
{
    const QSignalBlocker block(combo);
    combo->clear();
    combo->setCurrentIndex(-1);
}

// Uses the platform theme's icon when the theme has one, and otherwise the style's standard
// pixmap.
QIcon pageIcon(const char* themeName, QStyle::StandardPixmap fallback, const QWidget* widget)
{
    QIcon icon = QIcon::fromTheme(QLatin1String(themeName));
    return icon.isNull() ? widget->style()->standardIcon(fallback) : icon;
}

} // namespace

TSearchPanel::TSearchPanel(TDataMod& data, QWidget* parent)
    : QWidget(parent)
    , m_ui(std::make_unique<Ui::TSearchPanel>())
    , m_selection(data)
    , m_partsModel(new QStandardItemModel(this))
    , m_partGroupModel(new TMemTableModel(this))
{
    m_ui->setupUi(this);

    // The frame lives on the stock-yard page; the stretch after it keeps it at the top of that
    // page.
    m_stockYardFrame = new TStockYardRangeFrame(data, m_ui->tsStockyard);
    m_stockYardFrame->setObjectName(QStringLiteral("StockYardRangeFrame"));
    m_ui->tsStockyardLayout->addWidget(m_stockYardFrame);
    m_ui->tsStockyardLayout->addStretch(1);
    // The part pages take the height left; without them (storage places) the vehicle pages stay on top.
    m_ui->searchPanelLayout->setStretchFactor(m_ui->SearchBook, 1);
    m_ui->searchPanelLayout->addStretch(0);

    // The part pages show pictures only; the tooltips say what each holds.
    m_ui->SearchBook->setTabIcon(tsSelect, pageIcon("view-list-details", QStyle::SP_FileDialogListView, this));
    m_ui->SearchBook->setTabIcon(tsParts, pageIcon("edit-find", QStyle::SP_FileDialogContentsView, this));
    m_ui->SearchBook->setTabIcon(tsWrGrp, pageIcon("view-list-tree", QStyle::SP_DirIcon, this));
    // Every tab loses its text, including any tab the form defines beyond the three that get icons
    // here.
    for (int page = 0; page < m_ui->SearchBook->count(); ++page) {
        m_ui->SearchBook->setTabText(page, QString());
    }

    DefinePartSearchTable(m_tblPartSearch);
    DefinePartGroupTable(m_tblPartGroup);
    m_ui->grdParts->setModel(m_partsModel);
    // The model refers to m_tblPartGroup by pointer, so the destructor unbinds it.
    m_partGroupModel->SetTable(&m_tblPartGroup);
    m_ui->grdPartGroup->setModel(m_partGroupModel);
    m_ui->grdPartGroup->verticalHeader()->hide();
    m_ui->grdPartGroup->horizontalHeader()->setStretchLastSection(true);

    connect(m_ui->SearchModeBook, &QTabWidget::currentChanged, this, &TSearchPanel::SearchModeBookChange);
    connect(m_ui->cbCarMaker, &QComboBox::currentIndexChanged, this, &TSearchPanel::cbCarMakerChange);
    connect(m_ui->cbCarModel, &QComboBox::currentIndexChanged, this, &TSearchPanel::cbCarModelChange);
    connect(m_ui->cbMainGrp, &QComboBox::currentIndexChanged, this, &TSearchPanel::cbMainGrpChange);
    connect(m_ui->cbSubGrp, &QComboBox::currentIndexChanged, this, &TSearchPanel::cbSubGrpChange);
    connect(m_ui->cbParts, &QComboBox::currentIndexChanged, this, &TSearchPanel::cbPartsChange);
    connect(m_ui->edtSearchVal, &QLineEdit::textEdited, this, &TSearchPanel::edtSearchValEdited);
    connect(m_ui->edtSearchVal, &QLineEdit::returnPressed, this, [this] {
        run([this] { SearchParts(m_ui->edtSearchVal->text()); });
    });
    connect(m_ui->grdParts, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) {
        // A double click on a group row only expands or collapses it, because group rows carry no
        // code.
        if (index.data(kPartCodeRole).isValid()) {
            emit searchRequested();
        }
    });
    connect(m_ui->grdPartGroup, &QTableView::doubleClicked, this, [this] { emit searchRequested(); });
}

TSearchPanel::~TSearchPanel()
{
    // The model is a child that the QWidget base deletes only after the member tables are gone, so
    // it is unbound here while m_tblPartGroup still exists.
    m_partGroupModel->SetTable(nullptr);
}

void TSearchPanel::SetCommandRunner(std::function<void(const std::function<void()>&)> run)
{
    m_run = std::move(run);
    // The stock-yard frame gets the same runner, so its actions report errors the same way.
    m_stockYardFrame->SetCommandRunner(m_run);
}

void TSearchPanel::run(const std::function<void()>& action)
{
    if (m_run) {
        m_run(action);
    } else {
        // Without a runner, the action runs directly and any exception reaches the caller, such as
        // the signal handler.
        action();
    }
}

void TSearchPanel::FillLists()
{
    m_selection.FillStartLists();
    fillCombo(m_ui->cbCarMaker, m_selection.CarMakers());
    // No maker or main group is held after the start lists are loaded, so the dependent lists
    // start out empty.
    clearCombo(m_ui->cbCarModel);
    fillCombo(m_ui->cbMainGrp, m_selection.MainGroups());
    clearCombo(m_ui->cbSubGrp);
    clearCombo(m_ui->cbParts);

    m_selection.LoadPartGroups(m_tblPartGroup);
    // Only the name is shown; the id is what the search uses.
    for (int column = 0; column < m_tblPartGroup.FieldCount(); ++column) {
        const bool isName =
            m_tblPartGroup.Fields(column).FieldName().compare(QLatin1String("BAUGRP_BEZ"), Qt::CaseInsensitive) == 0;
        m_ui->grdPartGroup->setColumnHidden(column, !isName);
        if (isName) {
            m_partGroupModel->SetColumnCaption(column, QStringLiteral("Baugruppe"));
        }
    }
    // The first group is made current, so focusedPartGroup returns an id before the user clicks a
    // row.
    if (m_partGroupModel->rowCount() > 0) {
        m_ui->grdPartGroup->setCurrentIndex(m_partGroupModel->index(0, 0));
    }

    m_stockYardFrame->SetPlaceKind(-1);
}

void TSearchPanel::FillCarNumbers(int minPrice, bool bruttoPrice)
{
    m_selection.FillCarNumbers(minPrice, bruttoPrice);
    const QSignalBlocker block(m_ui->cbCarNo);
    // The user may have typed a number that is not in the list; it is kept across the refill.
    const QString typed = m_ui->cbCarNo->currentText();
    m_ui->cbCarNo->clear();
    m_ui->cbCarNo->addItems(m_selection.CarNumbers());
    m_ui->cbCarNo->setEditText(typed);
}

void TSearchPanel::SetStockYardPageVisible(bool visible)
{
    m_ui->SearchModeBook->setTabVisible(tsStockyard, visible);
}

void TSearchPanel::SearchModeBookChange(int index)
{
    // The part side does not take part in a search by storage place.
    m_ui->SearchBook->setVisible(index != tsStockyard);
}

void TSearchPanel::cbCarMakerChange(int index)
{
    // An index of -1 means nothing is chosen; refills set -1 while their signals are blocked.
    if (index < 0) {
        return;
    }
    run([this, index] {
        // The model list is refilled only when SetCarMaker returns true.
        if (m_selection.SetCarMaker(m_ui->cbCarMaker->itemData(index).toString())) {
            fillCombo(m_ui->cbCarModel, m_selection.CarModels());
        }
    });
}

void TSearchPanel::cbCarModelChange(int index)
{
    if (index >= 0) {
        // This only stores the value: nothing depends on the model, so no runner is needed.
        m_selection.SetCarModel(m_ui->cbCarModel->itemData(index).toString());
    }
}

void TSearchPanel::cbMainGrpChange(int index)
{
    if (index < 0) {
        return;
    }
    run([this, index] {
        if (m_selection.SetMainGroup(m_ui->cbMainGrp->itemData(index).toString())) {
            fillCombo(m_ui->cbSubGrp, m_selection.SubGroups());
            // The parts are refilled here as well, so the part list follows the main group before
            // any sub group is chosen.
            fillCombo(m_ui->cbParts, m_selection.Parts());
        }
    });
}

void TSearchPanel::cbSubGrpChange(int index)
{
    if (index < 0) {
        return;
    }
    run([this, index] {
        if (m_selection.SetSubGroup(m_ui->cbSubGrp->itemData(index).toString())) {
            fillCombo(m_ui->cbParts, m_selection.Parts());
        }
    });
}

void TSearchPanel::cbPartsChange(int index)
{
    if (index >= 0) {
        m_selection.SetPartCode(m_ui->cbParts->itemData(index).toString());
    }
}

void TSearchPanel::edtSearchValEdited(const QString& text)
{
    // The part names are stored in capitals: the field shows what will be searched.
    const QString upper = text.toUpper();
    // The text is rewritten only when it changes, because setText moves the cursor to the end.
    // setText does not emit textEdited, so this handler is not entered again.
    if (upper != text) {
        const int cursor = m_ui->edtSearchVal->cursorPosition();
        m_ui->edtSearchVal->setText(upper);
        m_ui->edtSearchVal->setCursorPosition(cursor);
    }
}

void TSearchPanel::SearchParts(const QString& text)
{
    // The text is upper-cased here as well, so a call from outside gets the same case as text
    // typed into the field.
    m_selection.SearchParts(text.toUpper(), m_tblPartSearch);
    showPartSearchResult();
}

void TSearchPanel::showPartSearchResult()
{
    // Grouped by sub group, groups and parts in alphabetical order.
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    auto less = [&collator](const QString& a, const QString& b) { return collator.compare(a, b) < 0; };
    // Group texts map to a multimap of part name to code, both ordered case-insensitively, so
    // "achse" sorts before "Bremse". Two parts with the same name are both kept.
    std::map<QString, std::multimap<QString, QString, decltype(less)>, decltype(less)> groups(less);
    const Field& code = m_tblPartSearch.FieldByName(QStringLiteral("PART_CODE"));
    const Field& group = m_tblPartSearch.FieldByName(QStringLiteral("UGRPTEXT"));
    const Field& name = m_tblPartSearch.FieldByName(QStringLiteral("PART_TEXT"));
    for (m_tblPartSearch.First(); !m_tblPartSearch.Eof(); m_tblPartSearch.Next()) {
        auto it = groups.try_emplace(group.AsString().trimmed(), less).first;
        it->second.emplace(name.AsString(), code.AsString());
    }
    // After the walk, the cursor is put back on the first row.
    m_tblPartSearch.First();

    m_partsModel->clear();
    for (const auto& [groupText, parts] : groups) {
        auto* groupItem = new QStandardItem(groupText);
        groupItem->setEditable(false);
        QFont bold = groupItem->font();
        bold.setBold(true);
        groupItem->setFont(bold);
        for (const auto& [partText, partCode] : parts) {
            auto* part = new QStandardItem(partText);
            part->setEditable(false);
            part->setData(partCode, kPartCodeRole);
            groupItem->appendRow(part);
        }
        m_partsModel->appendRow(groupItem);
    }
    m_ui->grdParts->expandAll();
    // As in any grid, the first part is the focused one until the user picks another.
    if (m_partsModel->rowCount() > 0) {
        // The first child of the first group is selected. Each group is created only while a row
        // is inserted into it, so each group has at least one part.
        m_ui->grdParts->setCurrentIndex(m_partsModel->index(0, 0, m_partsModel->index(0, 0)));
    }
}

QString TSearchPanel::focusedPartCode() const
{
    QModelIndex index = m_ui->grdParts->currentIndex();
    if (index.isValid() && !index.data(kPartCodeRole).isValid()) {
        index = m_partsModel->index(0, 0, index); // a group row stands for its first part
    }
    return index.isValid() ? index.data(kPartCodeRole).toString() : QString();
}

int TSearchPanel::focusedPartGroup() const
{
    const QModelIndex index = m_ui->grdPartGroup->currentIndex();
    // If there is no current row or the table has no BAUGRP_ID field, the result is 0.
    const Field* id = m_tblPartGroup.FindField(QStringLiteral("BAUGRP_ID"));
    if (!index.isValid() || id == nullptr) {
        return 0;
    }
    for (int column = 0; column < m_tblPartGroup.FieldCount(); ++column) {
        // The id column is found by comparing field addresses, and the value is read from the
        // view's row.
        if (&m_tblPartGroup.Fields(column) == id) {
            return m_tblPartGroup.CellValue(index.row(), column).toInt();
        }
    }
    return 0;
}

SearchCriteria TSearchPanel::Criteria(const MainSettings& settings) const
{
    SearchCriteria c;
    // The cast relies on the tab order matching the order of the enum values.
    c.vehiclePage = static_cast<VehiclePage>(m_ui->SearchModeBook->currentIndex());
    c.carMaker = m_selection.CarMaker();
    c.carModel = m_selection.CarModel();
    c.carNo = m_ui->cbCarNo->currentText();
    c.stockYardId = m_stockYardFrame->StockYardID();
    c.noFrom = m_stockYardFrame->NoFrom();
    c.noTo = m_stockYardFrame->NoTo();
    c.partPage = static_cast<PartPage>(m_ui->SearchBook->currentIndex());
    c.mainGroup = m_selection.MainGroup();
    c.subGroup = m_selection.SubGroup();
    c.partCode = m_selection.PartCode();
    // partCode comes from the selection lists, while searchPartCode comes from the focused row of
    // the free-text result.
    c.searchPartCode = focusedPartCode();
    c.partGroupId = focusedPartGroup();
    c.minPrice = settings.minPrice;
    c.bruttoPrice = settings.bruttoPrice;
    c.inStockOnly = settings.inStockOnly;
    return c;
}

void TSearchPanel::FocusCarNo()
{
    // The car page is made current before the focus is set, because a widget on a hidden page
    // cannot take the focus.
    m_ui->SearchModeBook->setCurrentIndex(tsCar);
    m_ui->cbCarNo->setFocus();
}

void TSearchPanel::ReleaseStockYards()
{
    m_stockYardFrame->ReleaseStockYards();
}
