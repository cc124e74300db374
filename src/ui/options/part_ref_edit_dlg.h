#pragma once

#include "app/messages.h"
#include "options/part_ref_editor.h"

#include <QDialog>

#include <functional>
#include <memory>

struct OptionContext;
class QMenuBar;
class QProgressDialog;
class PartRefRecovery;
class TMemTableModel;
class TCategoryCellDelegate;

namespace Ui {
class TPartRefEditDlg;
}

/**
 * The category mapping editor ("EBay-Kategorien"): main groups and
 * sub-groups on the left, the parts of the current sub-group (view "Alle")
 * or every part without a valid category (view "Fehler") on the right, each
 * with its marketplace category, which is typed or chosen from the category
 * tree (the cell's button or F4). Everything it decides is TPartRefEditor's.
 *
 * Closing with unsaved changes asks whether to save them; "Neu laden" asks
 * before it drops them, "Zurücksetzen" (which saves at once) always asks
 * first. The left panel's
 * width, the main-group grid's height and the part grid's columns are kept
 * between openings.
 */
class TPartRefEditDlg : public QDialog
{
    Q_OBJECT

public:
    TPartRefEditDlg(const OptionContext& context, QWidget* parent = nullptr);
    ~TPartRefEditDlg() override;

    /**
     * Names the window, the category column and the category choice after
     * another marketplace than eBay ("<name>-Kategorien", "<name>-Kategorie");
     * an empty name keeps the eBay texts.
     */
    void SetMarketplace(const QString& name);
    /**
     * Opens the tables and reads the mapping; AppError or a database error
     * when that fails. Then offers the unsaved changes an earlier run left
     * and keeps a recovery copy of the changes from now on.
     */
    void Open(const QString& mappingFile, const QString& categoryFile);
    TPartRefEditor& Editor() { return m_editor; }
    /** The recovery copy of the unsaved changes; null before Open or when it could not be taken. */
    PartRefRecovery* Recovery() { return m_recovery.get(); }
    /** Whether the mapping file was written while the window was open. */
    bool Saved() const { return m_saved; }

    /** Chooses a category for the part grid's current row from the tree (the cell's button, F4). */
    void ChooseCategory();
    /**
     * Enter in the part grid: commit (the cell editor's text, when one is
     * open) is run, then the cursor moves to the next visible cell, from a
     * row's last cell to the next row's first.
     */
    void MoveToNextCell(const std::function<void()>& commit = {});

public slots:
    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Progress;

    void buildMenus();
    void setUpGrids();
    void applyView();
    void grdMainGroupsRowChanged();
    void grdSubGroupsRowChanged();
    void ItemReloadClick();
    void ItemSaveClick();
    void ItemResetClick();
    void restoreLayout();
    /** The part grid's column name of a section, and the section of a column name (-1 when none). */
    QString partColumnName(int section) const;
    int partColumnSection(const QString& name) const;
    void storeLayout();
    /** Runs a command of the editor; its error is shown and the window stays as it is. */
    bool run(const std::function<void()>& command);

    std::unique_ptr<Ui::TPartRefEditDlg> m_ui;
    const OptionContext& m_context;
    TPartRefEditor m_editor;
    std::unique_ptr<PartRefRecovery> m_recovery; // goes before the editor it follows
    std::unique_ptr<Progress> m_progress;
    QMenuBar* m_menuBar = nullptr;
    TMemTableModel* m_mainGroupsModel = nullptr;
    TMemTableModel* m_subGroupsModel = nullptr;
    TMemTableModel* m_partsModel = nullptr;
    TCategoryCellDelegate* m_categoryDelegate = nullptr;
    bool m_saved = false;
    bool m_closing = false;
    QString m_categoryCaption = MessageText("lblMarketplaceCategory", QStringLiteral("Ebay"));
    QString m_choiceCaption = MessageText("lblMarketplaceCategories", QStringLiteral("Ebay"));
};

/**
 * Opens the mapping editor modally for a mapping file and its category file,
 * named after the marketplace (empty: eBay). A file or database error while
 * opening is thrown before the window shows. True when the mapping file was
 * saved.
 */
bool EditPartRefMapping(const OptionContext& context,
                        const QString& mappingFile,
                        const QString& categoryFile,
                        QWidget* parent = nullptr,
                        const QString& marketplace = QString());
