/*
 * Presents a TStockYardRange as a panel with two combo boxes (storage locations, then the places
 * of the chosen location) and two spin boxes for a range of place numbers. A user's pick in a
 * combo box reaches the public setters through run, so errors from the range go to the command
 * runner or are logged. The setters update m_range first and then the widgets. Signal blockers
 * keep programmatic combo changes from calling the slots again. SetPlaceKind has to fill the
 * locations before any other choice can be made.
 */
#include "search/stock_yard_range_frame.h"

#include "ui_stock_yard_range_frame.h"

#include <QDebug>
#include <QSignalBlocker>

#include <exception>

TStockYardRangeFrame::TStockYardRangeFrame(TDataMod& data, QWidget* parent)
    : QWidget(parent)
    , m_ui(std::make_unique<Ui::TStockYardRangeFrame>())
    , m_range(data)
{
    m_ui->setupUi(this);
    connect(m_ui->cbStorageLocation,
            &QComboBox::currentIndexChanged,
            this,
            &TStockYardRangeFrame::cbStorageLocationPropertiesChange);
    connect(m_ui->cbStockYard, &QComboBox::currentIndexChanged, this, &TStockYardRangeFrame::cbStockYardPropertiesChange);
    // One validator serves both spin boxes: the captured editor tells it which one finished
    // editing.
    for (QSpinBox* editor : {m_ui->edtNoFrom, m_ui->edtNoTo}) {
        connect(editor, &QSpinBox::editingFinished, this, [this, editor] { edtNoPropertiesValidate(editor); });
    }
}

TStockYardRangeFrame::~TStockYardRangeFrame() = default;

void TStockYardRangeFrame::SetPlaceKind(int kind)
{
    const TStockYardLabels labels = TStockYardRange::LabelsFor(kind);
    m_ui->lblPlace->setText(labels.place);
    m_ui->lblPlace2->setText(labels.place2);
    m_ui->lblNo->setText(labels.no);
    m_ui->lblTo->setText(labels.to);

    // Without the blocker the first added item would become current and start SetStorageLocation
    // for a location the user never picked.
    const QSignalBlocker blocker(m_ui->cbStorageLocation);
    m_ui->cbStorageLocation->clear();
    m_range.SetPlaceKind(kind);
    m_ui->cbStorageLocation->addItems(m_range.Locations());
    // Listed, not chosen: until the user picks a location the place id stays as it is.
    m_ui->cbStorageLocation->setCurrentIndex(-1);
}

void TStockYardRangeFrame::SetStorageLocation(const QString& location)
{
    {
        // Blocked because the slot would call SetStorageLocation again. A location that is not
        // listed gives index -1, so the combo shows no choice.
        const QSignalBlocker blocker(m_ui->cbStorageLocation);
        m_ui->cbStorageLocation->setCurrentIndex(m_ui->cbStorageLocation->findText(location, Qt::MatchExactly));
    }
    bool chosen = false;
    try {
        chosen = m_range.SetStorageLocation(location);
    } catch (...) {
        fillStockYards(); // the list is empty after a failed read
        throw;
    }
    fillStockYards();
    // When no place was chosen, the spin boxes keep their old values and OnChanged is not raised.
    if (chosen) {
        showRange();
        emit OnChanged();
    }
}

void TStockYardRangeFrame::SetStockYardID(int id)
{
    m_range.SetStockYardID(id);
    {
        const QSignalBlocker blocker(m_ui->cbStockYard);
        // findData gives -1 for an id that is not among the listed places, which leaves the combo
        // with no selection while m_range already holds the id.
        m_ui->cbStockYard->setCurrentIndex(m_ui->cbStockYard->findData(id));
    }
    showRange();
    emit OnChanged();
}

int TStockYardRangeFrame::NoFrom() const
{
    return m_ui->edtNoFrom->value();
}

int TStockYardRangeFrame::NoTo() const
{
    return m_ui->edtNoTo->value();
}

void TStockYardRangeFrame::ReleaseStockYards()
{
    const QSignalBlocker blocker(m_ui->cbStockYard);
    m_ui->cbStockYard->clear();
    m_range.ReleaseStockYards();
}

void TStockYardRangeFrame::cbStorageLocationPropertiesChange(int index)
{
    // Index -1 comes from clear() or setCurrentIndex(-1) and is not a choice.
    if (index < 0) {
        return;
    }
    const QString location = m_ui->cbStorageLocation->itemText(index);
    run([this, location] { SetStorageLocation(location); });
}

void TStockYardRangeFrame::cbStockYardPropertiesChange(int index)
{
    if (index < 0) {
        return;
    }
    bool isNumber = false;
    const int id = m_ui->cbStockYard->itemData(index).toInt(&isNumber);
    // An item whose data is not a number is ignored.
    if (isNumber) {
        run([this, id] { SetStockYardID(id); });
    }
}

void TStockYardRangeFrame::edtNoPropertiesValidate(QSpinBox* editor)
{
    bool valid = true;
    const int accepted = m_range.ClampPlaceNumber(editor->value(), valid);
    // Only a rejected value is replaced, with what ClampPlaceNumber returned; an accepted value
    // stays as typed.
    if (!valid) {
        editor->setValue(accepted);
    }
}

void TStockYardRangeFrame::fillStockYards()
{
    const QSignalBlocker blocker(m_ui->cbStockYard);
    m_ui->cbStockYard->clear();
    for (const TzdLookUp& place : m_range.Places()) {
        m_ui->cbStockYard->addItem(place.text, place.value);
    }
    m_ui->cbStockYard->setCurrentIndex(m_ui->cbStockYard->findData(m_range.StockYardID()));
}

void TStockYardRangeFrame::showRange()
{
    m_ui->edtNoFrom->setValue(m_range.Lowest());
    m_ui->edtNoTo->setValue(m_range.Highest());
}

void TStockYardRangeFrame::run(const std::function<void()>& command)
{
    // Only std::exception is caught here; any other exception leaves run.
    if (m_runner) {
        m_runner(command);
        return;
    }
    try {
        command();
    } catch (const std::exception& e) {
        qWarning().noquote() << "Lagerplatz:" << QString::fromUtf8(e.what());
    }
}
