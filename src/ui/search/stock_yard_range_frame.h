#pragma once

#include "search/stock_yard_range.h"

#include <QWidget>

#include <functional>
#include <memory>

class QSpinBox;
class TDataMod;

namespace Ui {
class TStockYardRangeFrame;
}

/**
 * The stock-yard panel of the search page "&Lagerplatz": the user picks a
 * storage location, then a place of it, then a range of place numbers inside
 * that place. A number outside the place's range is corrected to the nearest
 * bound when its editing ends. What is listed and chosen is TStockYardRange.
 *
 * Nothing is read until SetPlaceKind, so the frame can be built before the
 * database is connected.
 */
class TStockYardRangeFrame : public QWidget
{
    Q_OBJECT

public:
    /** Runs what a user's choice starts; errors it throws are the runner's to show. */
    using CommandRunner = std::function<void(const std::function<void()>&)>;

    explicit TStockYardRangeFrame(TDataMod& data, QWidget* parent = nullptr);
    ~TStockYardRangeFrame() override;

    /**
     * The kind of place listed (-1 part places, 0 vehicle places), with the
     * captions of that kind; fills the locations, none of them chosen.
     * DbError when they cannot be read (the list is then empty).
     */
    void SetPlaceKind(int kind);
    /** Chooses the location and its first place (as when the user picks it). */
    void SetStorageLocation(const QString& location);
    /** Chooses the place and sets both numbers to its whole range; raises OnChanged. */
    void SetStockYardID(int id);

    int StockYardID() const { return m_range.StockYardID(); }
    int NoFrom() const;
    int NoTo() const;
    const TStockYardRange& Range() const { return m_range; }

    /** Empties the place list; called when the main window closes. */
    void ReleaseStockYards();

    /**
     * Database errors of the user's choices go to the runner (the main
     * window's RunCommand). Without one they are caught and logged, since an
     * exception must not leave a Qt slot.
     */
    void SetCommandRunner(CommandRunner runner) { m_runner = std::move(runner); }

signals:
    /** The place id was set. */
    void OnChanged();

private:
    void cbStorageLocationPropertiesChange(int index);
    void cbStockYardPropertiesChange(int index);
    void edtNoPropertiesValidate(QSpinBox* editor);
    void fillStockYards();
    void showRange();
    void run(const std::function<void()>& command);

    std::unique_ptr<Ui::TStockYardRangeFrame> m_ui;
    TStockYardRange m_range;
    CommandRunner m_runner;
};
