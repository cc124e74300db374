/*
 * Shows TPartProperties as a checkable list and keeps the two in step. LoadFromSection fills the
 * properties from the settings file, using the context's criteria when there are any and its data
 * otherwise, and then rebuilds the list. A tick the user changes flows back through itemChanged.
 * The select-all and select-none buttons first set every entry in the properties and then copy
 * those states onto the list. Rebuilds and bulk updates block the list's signals, so they do not
 * echo back into itemChanged.
 */
#include "options/part_properties_frame.h"

#include "ui_part_properties_frame.h"

#include "app/app_mod.h"
#include "app/ini_file.h"

#include <QSignalBlocker>

TPartPropertiesFrame::TPartPropertiesFrame(const OptionContext& context, QWidget* parent)
    : QWidget(parent)
    , m_ui(std::make_unique<Ui::TPartPropertiesFrame>())
    , m_context(context)
{
    m_ui->setupUi(this);
    connect(m_ui->selectAllButton, &QPushButton::clicked, this, [this] { setAllChosen(true); });
    connect(m_ui->selectNoneButton, &QPushButton::clicked, this, [this] { setAllChosen(false); });
    connect(m_ui->criteriaListWidget, &QListWidget::itemChanged, this, &TPartPropertiesFrame::itemChanged);
}

TPartPropertiesFrame::~TPartPropertiesFrame() = default;

void TPartPropertiesFrame::LoadFromSection(const QString& section)
{
    try {
        const TIniFile ini(m_context.app.SettingsFile());
        if (m_context.criteria != nullptr) {
            m_properties.Load(*m_context.criteria, ini, section);
        } else {
            m_properties.Load(m_context.data, ini, section);
        }
    } catch (...) {
        // The list is rebuilt before the error goes on, so it shows only rows the properties still
        // hold.
        fillList(); // whatever the failed read left
        throw;
    }
    fillList();
}

void TPartPropertiesFrame::SaveToSection(TIniBatch& batch, const QString& section) const
{
    m_properties.Save(batch, section);
}

void TPartPropertiesFrame::Release()
{
    m_properties.Release();
    fillList();
}

void TPartPropertiesFrame::fillList()
{
    // Without the blocker, clearing the list and adding checked items would fire itemChanged for
    // each row and write the same state straight back into the properties.
    const QSignalBlocker blocker(m_ui->criteriaListWidget);
    m_ui->criteriaListWidget->clear();
    const int count = m_properties.Count();
    for (int row = 0; row < count; ++row) {
        // The rows follow the properties' order, so a row index is a property index; itemChanged
        // and setAllChosen rely on this.
        auto* item = new QListWidgetItem(m_properties.Name(row), m_ui->criteriaListWidget);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(m_properties.Chosen(row) ? Qt::Checked : Qt::Unchecked);
    }
    if (count > 0) {
        m_ui->criteriaListWidget->setCurrentRow(0);
    }
}

void TPartPropertiesFrame::setAllChosen(bool chosen)
{
    // The properties decide the states, and the list only mirrors them row by row.
    m_properties.SetAllChosen(chosen);
    {
        const QSignalBlocker blocker(m_ui->criteriaListWidget);
        for (int row = 0; row < m_ui->criteriaListWidget->count(); ++row) {
            m_ui->criteriaListWidget->item(row)->setCheckState(m_properties.Chosen(row) ? Qt::Checked : Qt::Unchecked);
        }
    }
    if (m_ui->criteriaListWidget->count() > 0) {
        m_ui->criteriaListWidget->setCurrentRow(0);
        m_ui->criteriaListWidget->scrollToTop();
    }
}

void TPartPropertiesFrame::itemChanged(QListWidgetItem* item)
{
    const int row = m_ui->criteriaListWidget->row(item);
    // Ignores a row the properties do not hold, such as -1 for an item that is no longer in the
    // list.
    if (row >= 0 && row < m_properties.Count()) {
        m_properties.SetChosen(row, item->checkState() == Qt::Checked);
    }
}
