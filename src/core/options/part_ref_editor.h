#pragma once

#include "options/category_tree.h"
#include "table/mem_table.h"

#include <QHash>
#include <QList>
#include <QString>

#include <array>
#include <functional>
#include <optional>

class ProgressSink;
class TAppMod;
class TDataMod;
class UserInteraction;

/** The files of a format's category mapping, as they are named in its support folder. */
struct PartRefFiles
{
    QString mappingFile;  ///< "partref.txt", found without regard to case
    QString categoryFile; ///< "category.dat", found without regard to case
    /** Both files exist: the mapping can be edited. */
    bool Usable() const;
};

/** A part code and the category it is assigned to. */
struct PartAssignment
{
    QString partCode;
    QString category;
    bool operator==(const PartAssignment&) const = default;
};

/** The mapping and category files in the support folder of a format section. */
PartRefFiles FindPartRefFiles(const QString& sysFolder, const QString& section);

/**
 * The category mapping of one format, edited against the marketplace's
 * category tree: one row per part code of the parts database (the part
 * table), its marketplace category (DESTCODE) and what that category is
 * (PATH, ERROR). The window TPartRefEditDlg shows these tables; everything it
 * decides is here.
 *
 * A part shows the category of the first row of its part code in the
 * mapping file (PARTCODE, DESTCODE, ES), with or without a qualifier ES: the
 * row the export's lookup by part code finds. Rows with a qualifier (the
 * export's lookup by part code and qualifier finds them) and rows whose part
 * code is not in this database are kept as read and written back unchanged.
 * Later rows of a part code without qualifier are never used by the export
 * and are not written back.
 *
 * The saved file lists the editor's valid rows first (in part-table order),
 * then the kept rows in the order of the file they came from, so the export's
 * first-row lookup by part code finds exactly the category the editor showed.
 */
class TPartRefEditor
{
public:
    /** ERROR of a part row. */
    enum CategoryState : int
    {
        CategoryValid = 0,
        CategoryInvalid = 1, ///< the id is not in the category file (or longer than an id can be)
        CategoryMissing = 2,
    };
    enum class View
    {
        All,   ///< "Alle": the parts of the current sub-group
        Errors ///< "Fehler": every part whose category is missing or invalid
    };

    static const QString kMainGroupsSql;
    static const QString kSubGroupsSql;
    static const QString kPartsSql;
    /** Name of the reference mapping beside the mapping file. */
    static const QString kReferenceFileName;

    TPartRefEditor(const TAppMod& app, UserInteraction& ui);
    ~TPartRefEditor();
    TPartRefEditor(const TPartRefEditor&) = delete;
    TPartRefEditor& operator=(const TPartRefEditor&) = delete;

    /**
     * Opens the editor's tables: main groups (and the sub-groups of the
     * first), the category file, the mapping, and the part table from the
     * parts database with each part's category from the mapping. Both files
     * are found without regard to the case of their names. A category or
     * mapping file that cannot be read throws AppError; database errors pass
     * on.
     */
    void Open(TDataMod& data, const QString& mappingFile, const QString& categoryFile);
    /** Lets go of the tables (the window closes). */
    void Close();

    /** The mapping file as found on disk; saving writes it under this name. */
    const QString& MappingFile() const { return m_mappingFile; }
    /** The reference mapping: "partref_org.txt" beside the mapping file, found without regard to case. */
    QString ReferenceFile() const;

    /** Reads the mapping file again ("Neu laden"); AppError when it cannot be read. */
    void LoadMapping(ProgressSink& progress);
    /**
     * Reads a mapping file into the part table: every listed part code of
     * this database takes the category of its first row; parts not listed
     * keep theirs. Rows the editor does not show are kept
     * for saving, replacing those kept before.
     */
    void LoadMappingFrom(const QString& fileName, ProgressSink& progress);
    /**
     * Writes the mapping file atomically (a failure leaves the old file and
     * throws AppError) and reports it with msgMapFileSaved.
     */
    void Save(ProgressSink& progress);
    /**
     * Reads the reference mapping and saves (msgMapFileRestored). Without a
     * reference file: msgOrgMapFileFailed with its path as an error message,
     * nothing changes, false.
     */
    bool Reset(ProgressSink& progress);

    /** Whether a category was changed since the mapping was last read or saved. */
    bool Modified() const { return !m_changedCodes.isEmpty(); }
    /** The unsaved changes: each changed part with its category as the part table holds it, in part-table order. */
    QList<PartAssignment> ChangedAssignments() const;
    /**
     * Puts assignments back as unsaved changes (the recovery of work a crash
     * lost): each part takes its category and counts as changed, even where
     * the category equals the file's. Part codes this database does not know
     * are left out; a code listed twice takes its last category. Returns how
     * many parts took a category.
     */
    int RestoreAssignments(const QList<PartAssignment>& assignments);
    /**
     * Runs whenever the unsaved changes change: a category changed by the
     * user (already in ChangedAssignments, though the part row may not be
     * posted yet), or changes taken back by restoring, reading, saving or
     * closing.
     */
    void SetOnChanged(std::function<void()> handler) { m_onChanged = std::move(handler); }
    /** The whole part table is being read or written (a mapping loads or saves). */
    bool Busy() const { return m_bulk; }

    // Views and groups.
    void SetView(View view);
    /** The sub-groups follow the main group; the first of them becomes current. */
    void SetMainGroup(int mainGroup);
    /** The main group whose sub-groups SubGroups() holds; empty before the first. */
    std::optional<int> CurrentMainGroup() const { return m_mainGroup; }
    /** In the view "Alle" the part table shows the parts of this sub-group. */
    void SetSubGroup(const QString& subGroupCode);
    const QString& CurrentSubGroup() const { return m_subGroup; }

    /**
     * Sets the category of the part at this row of the part table's current
     * view (what choosing a category does). False when there is no such row.
     */
    bool SetCategory(int viewRow, const QString& categoryId);
    /** The row of a part code in the current view, -1 when it is not shown. */
    int ViewRowOf(const QString& partCode) const;

    /**
     * The state of a category id: empty (after trimming) is missing; an id
     * longer than a category id can be, or not in the category file, is
     * invalid; path receives the category's PATH or the state's text.
     */
    CategoryState Classify(const QString& categoryId, QString* path = nullptr) const;

    TMemTable& Parts() { return m_parts; }
    const TMemTable& Parts() const { return m_parts; }
    TMemTable& MainGroups() { return m_mainGroups; }
    TMemTable& SubGroups() { return m_subGroups; }
    TCategoryTree& Categories() { return m_categories; }
    const TCategoryTree& Categories() const { return m_categories; }

private:
    class BulkWork;
    /** A row of a mapping file as read. */
    struct MappingRow
    {
        QString code;
        QString category;
        QString side;
    };

    QList<MappingRow> readMappingRows(const QString& fileName);
    /** Keeps the rows the editor does not show (qualified, or not a part code of this database), in file order. */
    void keepUnshownRows(const QList<MappingRow>& rows);

    void beforePost(TMemTable& table);
    void applyView();
    void setDestCode(int row, const QString& categoryId);
    void buildPartIndex();
    void writeMapping(ProgressSink& progress);
    void changed();

    const TAppMod& m_app;
    UserInteraction& m_ui;
    TDataMod* m_data = nullptr;
    // The path texts of a part without a valid category, read once: every part row is classified.
    QString m_missingText;
    QString m_invalidText;

    TMemTable m_parts;
    TMemTable m_mainGroups;
    TMemTable m_subGroups;
    TMemTable m_mapping; // the file's rows while it is read
    TCategoryTree m_categories;
    Field* m_partCode = nullptr;
    Field* m_subGroupCode = nullptr;
    Field* m_destCode = nullptr;
    Field* m_path = nullptr;
    Field* m_error = nullptr;

    QString m_mappingFile;
    QString m_categoryFile;
    QHash<QString, int> m_rowOfCode;                              // part code → row of the unfiltered part table
    QList<std::array<QString, 3>> m_keptRows;                     // rows the editor does not show, in file order
    QHash<QString, QString> m_changedCodes;                       // changed, unsaved parts: code → category now
    bool m_bulk = false;                                          // reading a mapping: changes are not the user's
    const QHash<QString, QString>* m_loadingCategories = nullptr; // while the parts load: code → category

    View m_view = View::All;
    std::optional<int> m_mainGroup;
    QString m_subGroup;
    std::function<void()> m_onChanged;
};
