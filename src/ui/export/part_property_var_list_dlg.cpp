/*
 * Builds the modal placeholder list. The constructor fills the in-memory criteria table before any
 * UI exists, attaches it to a TMemTableModel, and wraps that model in a proxy that draws a marker
 * picture in the CHANGED column. It then hides the id column and restores the saved placement. A
 * double click copies the row's VAR_NAME cell to the clipboard and confirms it in the info label.
 * Every close passes through done(), which stores the placement. ShowPlaceholderList creates the
 * dialog on the stack and runs it until it is closed.
 */
#include "export/part_property_var_list_dlg.h"

#include "ui_part_property_var_list_dlg.h"

#include "app/app_mod.h"
#include "app/format.h"
#include "app/layout_sections.h"
#include "app/window_geometry.h"
#include "db/data_mod.h"
#include "export/html_description.h"
#include "table/mem_table_model.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QStyle>

namespace {

// The section of the dialog-layout file that holds this dialog's size and position, used by both
// restorePlacement and storePlacement.
const QString kPlacementSection = LayoutSection::PartPropertyVarListDlg;
const QString kChanged = QStringLiteral("CHANGED");
const QString kVarName = QStringLiteral("VAR_NAME");
// Fixed pixel width of the CHANGED column, just room for the marker picture.
constexpr int kMarkerWidth = 24;

/** Shows the marker picture in the CHANGED column where the value is 1, and no text there. */
class ChangedMarkerModel : public QIdentityProxyModel
{
public:
    // column is the source model's CHANGED index; an identity proxy keeps rows and columns as they
    // are, so the same number addresses it here.
    ChangedMarkerModel(int column, QIcon marker, QObject* parent)
        : QIdentityProxyModel(parent)
        , m_column(column)
        , m_marker(std::move(marker))
    {
    }

    // Other columns pass through unchanged. In CHANGED, a stored 1 yields the marker as
    // decoration, and the display text is always empty so the raw number never shows.
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (index.column() != m_column) {
            return QIdentityProxyModel::data(index, role);
        }
        switch (role) {
        case Qt::DecorationRole:
            // The value is read as EditRole and converted with toInt, which gives 0 for empty or
            // non-numeric values, so only an exact 1 shows the marker.
            return QIdentityProxyModel::data(index, Qt::EditRole).toInt() == 1 ? QVariant(m_marker) : QVariant();
        case Qt::DisplayRole:
            return QVariant();
        default:
            return QIdentityProxyModel::data(index, role);
        }
    }

private:
    int m_column;
    QIcon m_marker;
};

} // namespace

TPartPropertyVarListDlg::TPartPropertyVarListDlg(TAppMod& app, TDataMod& data, QWidget* parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::TPartPropertyVarListDlg>())
    , m_app(app)
{
    // The table is filled before setupUi, so a database error thrown here leaves the constructor
    // before any widget is built.
    LoadPlaceholderTable(m_tblProperties, data);

    m_ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                   | Qt::WindowMaximizeButtonHint);

    // The model is a child of the dialog but points at the m_tblProperties member, which is why
    // the destructor detaches it.
    m_model = new TMemTableModel(this);
    m_model->SetTable(&m_tblProperties);
    // The table's field indexes are used directly as column numbers of the model, the proxy and
    // the view.
    const int idColumn = m_tblProperties.FieldByName(QStringLiteral("KRIT_ID")).Index();
    const int nameColumn = m_tblProperties.FieldByName(QStringLiteral("KRIT_BEZ")).Index();
    const int varColumn = m_tblProperties.FieldByName(kVarName).Index();
    const int changedColumn = m_tblProperties.FieldByName(kChanged).Index();
    m_model->SetColumnCaption(nameColumn, m_app.GetMessageText(QStringLiteral("lblCriterionColumn")));
    m_model->SetColumnCaption(varColumn, m_app.GetMessageText(QStringLiteral("lblPlaceholderColumn")));
    // The marker column gets no caption, since it is only kMarkerWidth pixels wide.
    m_model->SetColumnCaption(changedColumn, QString());

    // Uses the theme icon when the platform theme has one, else the style's standard warning icon.
    const QIcon marker =
        QIcon::fromTheme(QStringLiteral("emblem-important"), style()->standardIcon(QStyle::SP_MessageBoxWarning));
    auto* shown = new ChangedMarkerModel(changedColumn, marker, this);
    shown->setSourceModel(m_model);

    QTableView* grid = m_ui->grdProperties;
    grid->setModel(shown);
    grid->setColumnHidden(idColumn, true);
    grid->verticalHeader()->setVisible(false);
    // Row height is the font height plus 6 pixels of padding.
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
    QHeaderView* header = grid->horizontalHeader();
    header->setSectionsMovable(false);
    header->setHighlightSections(false);
    // A minimum of 16 lies below kMarkerWidth, so the fixed 24-pixel width set below is not raised
    // by the header's minimum.
    header->setMinimumSectionSize(16);
    header->setSectionResizeMode(nameColumn, QHeaderView::Stretch);
    header->setSectionResizeMode(varColumn, QHeaderView::Stretch);
    header->setSectionResizeMode(changedColumn, QHeaderView::Fixed);
    header->resizeSection(changedColumn, kMarkerWidth);
    // Selects the first row only when at least one criterion was loaded.
    if (m_model->rowCount() > 0) {
        grid->selectRow(0);
    }

    connect(grid, &QTableView::doubleClicked, this, &TPartPropertyVarListDlg::grdPropertiesDblClick);
    connect(m_ui->btnOk, &QPushButton::clicked, this, &TPartPropertyVarListDlg::accept);
    // Runs after setupUi and the grid setup, so a stored size and position override the form's
    // defaults.
    restorePlacement();
}

TPartPropertyVarListDlg::~TPartPropertyVarListDlg()
{
    m_model->SetTable(nullptr); // the model (a child) outlives the table member otherwise
}

// accept(), reject() and the close button all end here, so the placement is written on every kind
// of close.
void TPartPropertyVarListDlg::done(int result)
{
    storePlacement();
    QDialog::done(result);
}

// A double click outside any row gives an invalid index and does nothing. The proxy does not
// reorder rows, so index.row() is also the table row.
void TPartPropertyVarListDlg::grdPropertiesDblClick(const QModelIndex& index)
{
    if (!index.isValid()) {
        return;
    }
    const QString placeholder = m_tblProperties.CellText(index.row(), m_tblProperties.FieldByName(kVarName).Index());
    QGuiApplication::clipboard()->setText(placeholder);
    // FormatText puts the copied placeholder into the message text.
    m_ui->lblInfo->setText(FormatText(m_app.GetMessageText(QStringLiteral("msgPlaceholderCopied")), placeholder));
}

void TPartPropertyVarListDlg::restorePlacement()
{
    // An empty default is passed for the case that nothing is stored yet under kPlacementSection.
    ApplyWindowPlacement(*this, TWindowPlacement::Load(m_app.DialogLayoutFile(), kPlacementSection, {}));
}

void TPartPropertyVarListDlg::storePlacement() const
{
    WindowPlacementOf(*this).Save(m_app.DialogLayoutFile(),
                                  kPlacementSection); // a lost placement is no reason to keep the dialog open
}

void ShowPlaceholderList(TAppMod& app, TDataMod& data, QWidget* parent)
{
    // A database error from the constructor propagates out of here before exec() is reached;
    // otherwise exec() blocks until the dialog closes.
    TPartPropertyVarListDlg dlg(app, data, parent);
    dlg.exec();
}
