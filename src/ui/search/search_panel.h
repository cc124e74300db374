#pragma once

#include "search/search_filter.h"
#include "search/search_selection.h"
#include "table/mem_table.h"

#include <QWidget>

#include <functional>
#include <memory>

class QComboBox;
class QStandardItemModel;
class TDataMod;
class TMemTableModel;
class TStockYardRangeFrame;
struct MainSettings;

namespace Ui {
class TSearchPanel;
}

/**
 * The left panel of the main window: the vehicle pages ("&Baureihe",
 * "&Fahrzeug", "&Lagerplatz") above the part pages (selection lists, free-text
 * part search, construction groups). It keeps the selection lists and their
 * dependent cascade (through TSearchSelection) and hands the chosen criteria
 * to the search as one SearchCriteria value.
 *
 * The cascade runs when an entry is chosen, not on idle passes: a held value
 * changes exactly when a list entry is chosen, which is what the idle rules
 * amounted to.
 */
class TSearchPanel : public QWidget
{
    Q_OBJECT

public:
    enum VehiclePageIndex
    {
        tsTyp,
        tsCar,
        tsStockyard
    };
    enum PartPageIndex
    {
        tsSelect,
        tsParts,
        tsWrGrp
    };

    explicit TSearchPanel(TDataMod& data, QWidget* parent = nullptr);
    ~TSearchPanel() override;

    /** Errors of the panel's own actions (the free-text search, the cascade) go through this runner. */
    void SetCommandRunner(std::function<void(const std::function<void()>&)> run);

    /** The lists filled at start: makers, main groups, the construction groups, the storage locations. */
    void FillLists();
    /** Refills the vehicle numbers in stock (at start and after the settings changed). */
    void FillCarNumbers(int minPrice, bool bruttoPrice);
    /** The search page "&Lagerplatz" exists where the database has stock yards (DbFeatures::HasStockYards). */
    void SetStockYardPageVisible(bool visible);

    /** The criteria of the pages shown now, with the price and stock conditions of the settings. */
    SearchCriteria Criteria(const MainSettings& settings) const;
    void FocusCarNo();
    void ReleaseStockYards();

    TMemTable& tblPartSearch() { return m_tblPartSearch; }
    TMemTable& tblPartGroup() { return m_tblPartGroup; }
    TSearchSelection& Selection() { return m_selection; }
    TStockYardRangeFrame* StockYardRangeFrame() const { return m_stockYardFrame; }

    /** The free-text part search (Enter in the search field). */
    void SearchParts(const QString& text);

signals:
    /** A double click on a part or a construction group: search with it at once. */
    void searchRequested();

private:
    void SearchModeBookChange(int index);
    void cbCarMakerChange(int index);
    void cbCarModelChange(int index);
    void cbMainGrpChange(int index);
    void cbSubGrpChange(int index);
    void cbPartsChange(int index);
    void edtSearchValEdited(const QString& text);
    void showPartSearchResult();
    QString focusedPartCode() const;
    int focusedPartGroup() const;
    void run(const std::function<void()>& action);

    std::unique_ptr<Ui::TSearchPanel> m_ui;
    TSearchSelection m_selection;
    TMemTable m_tblPartSearch;
    TMemTable m_tblPartGroup;
    QStandardItemModel* m_partsModel;
    TMemTableModel* m_partGroupModel;
    TStockYardRangeFrame* m_stockYardFrame;
    std::function<void(const std::function<void()>&)> m_run;
};
