#pragma once

#include "table/mem_table.h"

#include <QDialog>

#include <memory>

class QModelIndex;
class TAppMod;
class TDataMod;
class TMemTableModel;

namespace Ui {
class TPartPropertyVarListDlg;
}

/**
 * The placeholder list of the HTML template: every active part criterion of
 * the parts database with the placeholder name the template uses for it, and
 * a marker where that name differs from the criterion's. Read-only; a double
 * click copies the row's placeholder to the clipboard. Size and position are
 * kept in the dialog-layout file between openings.
 */
class TPartPropertyVarListDlg : public QDialog
{
    Q_OBJECT

public:
    /** Reads the criteria at once; DbError when the database cannot deliver them (no dialog is shown then). */
    TPartPropertyVarListDlg(TAppMod& app, TDataMod& data, QWidget* parent = nullptr);
    ~TPartPropertyVarListDlg() override;


public slots:
    void done(int result) override;

private:
    void restorePlacement();
    void storePlacement() const;
    void grdPropertiesDblClick(const QModelIndex& index);

    std::unique_ptr<Ui::TPartPropertyVarListDlg> m_ui;
    TAppMod& m_app;
    TMemTable m_tblProperties;
    TMemTableModel* m_model = nullptr;
};

/** Opens the placeholder list modally over parent; a database error is thrown before it opens. */
void ShowPlaceholderList(TAppMod& app, TDataMod& data, QWidget* parent);
