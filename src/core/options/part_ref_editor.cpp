/*
 * Edits which category each part is assigned to, as stored in a mapping text file with PARTCODE,
 * DESTCODE and ES columns. Open reads the category tree on a worker thread while it loads the
 * groups and parts from the database. As each part row is posted, the first mapped category for
 * its code is set. beforePost classifies every DESTCODE against the tree, fills PATH and ERROR,
 * and records user edits in m_changedCodes. File rows with an ES value, or for codes that are not
 * parts, are kept aside and written back after the valid part rows. BulkWork brackets every
 * whole-table pass, and applyView filters by sub group or by error state.
 */
#include "options/part_ref_editor.h"

#include "app/app_mod.h"
#include "app/progress_sink.h"
#include "app/user_interaction.h"
#include "db/data_mod.h"
#include "db/fb_query.h"
#include "options/format_registry.h"
#include "table/table_text_file.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <future>

namespace {

// Columns of the part table.
const QString kPartCode = QStringLiteral("PART_CODE");
const QString kSubGroupCode = QStringLiteral("UGRPCODE");
const QString kSubGroupText = QStringLiteral("UGRPTEXT");
const QString kPartText = QStringLiteral("PART_TEXT");
const QString kDestCode = QStringLiteral("DESTCODE");
const QString kPath = QStringLiteral("PATH");
const QString kError = QStringLiteral("ERROR");
const QString kMainGroupNr = QStringLiteral("HPTGRPNR");

// Columns of the mapping file.
const QString kMapPartCode = QStringLiteral("PARTCODE");
const QString kMapDestCode = QStringLiteral("DESTCODE");
const QString kMapSide = QStringLiteral("ES");

// The mapping file's rows are held wide enough that the rows the editor keeps
// are written back as they were read, whatever the export's own table cuts.
constexpr int kMappingTextWidth = 255;

/** The file as it exists on disk, its name matched without regard to case. */
QString existingFile(const QString& path)
{
    // A path with no match on disk yields whatever findSupportFile gives for a missing name.
    const QFileInfo info(path);
    return findSupportFile(info.path(), info.fileName());
}

} // namespace

// Both files must exist as regular files. A path that was not found fails the check.
bool PartRefFiles::Usable() const
{
    return QFileInfo(mappingFile).isFile() && QFileInfo(categoryFile).isFile();
}

// Both names are looked up in the format's support folder.
PartRefFiles FindPartRefFiles(const QString& sysFolder, const QString& section)
{
    const QString folder = FormatSupportFolder(sysFolder, section);
    return {findSupportFile(folder, QStringLiteral("partref.txt")),
            findSupportFile(folder, QStringLiteral("category.dat"))};
}

const QString TPartRefEditor::kMainGroupsSql = QStringLiteral("select * from part_hgrp\norder by hptgrpnr");
const QString TPartRefEditor::kSubGroupsSql =
    QStringLiteral("select * from part_ugrp\nwhere hptgrpnr = :hptgrpnr\norder by ugrptext");
const QString TPartRefEditor::kPartsSql =
    QStringLiteral("select part_kat.part_code, part_kat.part_text, part_ugrp.ugrptext, part_ugrp.ugrpcode\n"
                   "from part_kat\n"
                   "join part_ugrp on part_ugrp.ugrpcode = part_kat.ugrpcode\n"
                   "order by part_kat.part_text");
// Looked up in the folder of the mapping file (ReferenceFile).
const QString TPartRefEditor::kReferenceFileName = QStringLiteral("partref_org.txt");

/**
 * Reading or writing the whole part table: the grid hears nothing until the
 * end, the view's filter is lifted (rows are addressed by their position in
 * the unfiltered table) and changes are not counted as the user's. At the
 * end, however the work ends, the view is applied again on the first row.
 */
class TPartRefEditor::BulkWork
{
public:
    // Lifting the filter and setting m_bulk keep beforePost from counting these posts as user
    // edits. They also let rows be addressed by their unfiltered position.
    explicit BulkWork(TPartRefEditor& editor)
        : m_editor(editor)
    {
        m_editor.m_parts.DisableControls();
        m_editor.m_parts.SetFiltered(false);
        m_editor.m_bulk = true;
    }
    // An exception in the middle of a setDestCode can leave an edit open; it is cancelled before
    // the view is applied again.
    ~BulkWork()
    {
        TMemTable& parts = m_editor.m_parts;
        if (parts.CurrentState() != TMemTable::State::Browse) {
            parts.Cancel();
        }
        m_editor.m_bulk = false;
        m_editor.applyView();
        parts.First();
        parts.EnableControls();
    }
    BulkWork(const BulkWork&) = delete;
    BulkWork& operator=(const BulkWork&) = delete;

private:
    TPartRefEditor& m_editor;
};

// Both messages are fetched once and reused by Classify for every row.
TPartRefEditor::TPartRefEditor(const TAppMod& app, UserInteraction& ui)
    : m_app(app)
    , m_ui(ui)
    , m_missingText(app.GetMessageText(QStringLiteral("lblCategoryMissing")))
    , m_invalidText(app.GetMessageText(QStringLiteral("lblCategoryInvalid")))
{
    // The field pointers are kept so that beforePost and the loops reach the current record's
    // cells without a lookup by name.
    m_partCode = &m_parts.AddField(kPartCode, FieldType::String, 5);
    m_subGroupCode = &m_parts.AddField(kSubGroupCode, FieldType::String, 3);
    m_parts.AddField(kSubGroupText, FieldType::String, 60);
    m_parts.AddField(kPartText, FieldType::String, 40);
    // Wider than a category id, so that an over-long id stays visible (as
    // invalid) instead of being cut into another category's id.
    m_destCode = &m_parts.AddField(kDestCode, FieldType::String, 100);
    m_path = &m_parts.AddField(kPath, FieldType::String, 255);
    m_error = &m_parts.AddField(kError, FieldType::SmallInt);
    // The hook runs on every Post, including the rows loaded by Open.
    m_parts.SetBeforePost([this](TMemTable& table) { beforePost(table); });

    m_mapping.AddField(kMapPartCode, FieldType::String, kMappingTextWidth);
    m_mapping.AddField(kMapDestCode, FieldType::String, kMappingTextWidth);
    m_mapping.AddField(kMapSide, FieldType::String, kMappingTextWidth);
    // The mapping table stays open for the editor's life; readMappingRows empties it around each
    // read.
    m_mapping.Open();
}

TPartRefEditor::~TPartRefEditor() = default;

void TPartRefEditor::Open(TDataMod& data, const QString& mappingFile, const QString& categoryFile)
{
    m_data = &data;
    m_mappingFile = existingFile(mappingFile);
    m_categoryFile = existingFile(categoryFile);
    // Open always starts in the view of all parts of the current sub group.
    m_view = View::All;
    m_keptRows.clear();
    m_changedCodes.clear();

    // The category file is read on a worker thread while the database reads the
    // groups and sorts the parts: the two waits overlap. Nothing else touches the tree until
    // the worker has ended (the future's get, or its destructor when
    // something below throws first).
    std::future<void> categoriesRead =
        std::async(std::launch::async, [this] { m_categories.LoadFromFile(m_categoryFile); });

    // SetMainGroup loads the sub groups and selects the first one. With no main group rows, 0 is
    // asked for.
    m_data->LoadQueryIntoTable(kMainGroupsSql, m_mainGroups);
    m_mainGroups.First();
    const Field* mainGroup = m_mainGroups.FindField(kMainGroupNr);
    SetMainGroup(mainGroup != nullptr && !m_mainGroups.Eof() ? mainGroup->AsInteger() : 0);

    // Read on this thread while the worker fills m_categories; m_mapping is a separate table.
    const QList<MappingRow> rows = readMappingRows(m_mappingFile);
    QHash<QString, QString> categoryOfCode;
    categoryOfCode.reserve(rows.size());
    // The first row for a code wins. A later row for the same code with an empty ES is neither
    // used nor kept, so a save leaves it out.
    for (const MappingRow& row : rows) {
        if (!categoryOfCode.contains(row.code)) {
            categoryOfCode.insert(row.code, row.category);
        }
    }
    std::unique_ptr<TFbQuery> parts = m_data->NewQuery(kPartsSql);
    parts->Open();
    // get waits for the worker and passes on any exception it threw. The tree must be complete
    // before the parts are posted, because beforePost classifies against it.
    categoriesRead.get();

    // Each part takes its category as it is loaded, in one pass over the part table.
    m_parts.SetFiltered(false);
    m_bulk = true;
    m_loadingCategories = &categoryOfCode;
    // Both flags are reset on failure as well, so later posts behave as user edits again.
    try {
        TDataMod::LoadOpenQueryIntoTable(*parts, m_parts);
    } catch (...) {
        m_bulk = false;
        m_loadingCategories = nullptr;
        throw;
    }
    m_bulk = false;
    m_loadingCategories = nullptr;
    // The index is built after the load, from the unfiltered table, so each code maps to its table
    // position.
    buildPartIndex();
    // Needs m_rowOfCode to tell which codes are parts, hence it runs after buildPartIndex.
    keepUnshownRows(rows);
    applyView();
}

// The table is emptied after the copy too, so it holds no rows between calls.
QList<TPartRefEditor::MappingRow> TPartRefEditor::readMappingRows(const QString& fileName)
{
    m_mapping.EmptyTable();
    LoadTableFromTextFile(m_mapping, fileName);
    QList<MappingRow> rows;
    rows.reserve(m_mapping.RecordCount());
    const Field& code = m_mapping.FieldByName(kMapPartCode);
    const Field& category = m_mapping.FieldByName(kMapDestCode);
    const Field& side = m_mapping.FieldByName(kMapSide);
    for (m_mapping.First(); !m_mapping.Eof(); m_mapping.Next()) {
        rows.append({code.AsString(), category.AsString(), side.AsString()});
    }
    m_mapping.EmptyTable();
    return rows;
}

// A row is kept when its ES value is set or its code is no part. For example, ("12345", "X", "E")
// is kept even for a known part, and ("99999", "Y", "") is kept only if no part has code 99999.
void TPartRefEditor::keepUnshownRows(const QList<MappingRow>& rows)
{
    m_keptRows.clear();
    for (const MappingRow& row : rows) {
        if (!row.side.isEmpty() || !m_rowOfCode.contains(row.code)) {
            m_keptRows.append({row.code, row.category, row.side});
        }
    }
}

// Everything is cleared before listeners are told, so they see an empty editor.
void TPartRefEditor::Close()
{
    m_view = View::All;
    m_parts.Close();
    m_mainGroups.Close();
    m_subGroups.Close();
    m_mapping.EmptyTable();
    m_categories.Clear();
    m_rowOfCode.clear();
    m_keptRows.clear();
    m_changedCodes.clear();
    changed();
}

QString TPartRefEditor::ReferenceFile() const
{
    return findSupportFile(QFileInfo(m_mappingFile).path(), kReferenceFileName);
}

// row is the 0-based position in the unfiltered table, the position setDestCode uses. With a code
// found twice, the later row stays in the index.
void TPartRefEditor::buildPartIndex()
{
    m_rowOfCode.clear();
    m_rowOfCode.reserve(m_parts.RecordCount());
    int row = 0;
    for (m_parts.First(); !m_parts.Eof(); m_parts.Next()) {
        m_rowOfCode.insert(m_partCode->AsString(), row++);
    }
    m_parts.First();
}

// The id is trimmed. Empty gives CategoryMissing, an id wider than the tree's id column gives
// CategoryInvalid, and otherwise the tree lookup decides. path may be null when only the state is
// wanted.
TPartRefEditor::CategoryState TPartRefEditor::Classify(const QString& categoryId, QString* path) const
{
    const QString id = categoryId.trimmed();
    if (id.isEmpty()) {
        if (path != nullptr) {
            *path = m_missingText;
        }
        return CategoryMissing;
    }
    // An id longer than the category file's column cannot name a category;
    // cutting it to the width could turn it into the id of another one.
    const int node = id.size() > TCategoryTree::kIdWidth ? TCategoryTree::kNoNode : m_categories.FindById(id);
    if (node == TCategoryTree::kNoNode) {
        if (path != nullptr) {
            *path = m_invalidText;
        }
        return CategoryInvalid;
    }
    if (path != nullptr) {
        *path = m_categories.Path(node);
    }
    return CategoryValid;
}

void TPartRefEditor::beforePost(TMemTable& table)
{
    // During Open, the mapped category replaces DESTCODE. A code without a mapping gets an empty
    // id and so becomes CategoryMissing.
    if (m_loadingCategories != nullptr) {
        m_destCode->SetAsString(m_loadingCategories->value(m_partCode->AsString()));
    }
    // PATH and ERROR are derived again on every post, so they always follow DESTCODE.
    const QString id = m_destCode->AsString();
    QString path;
    const CategoryState state = Classify(id, &path);
    m_path->SetAsString(path);
    m_error->SetAsInteger(state);
    // Only single edits outside bulk work count. Inserts and bulk posts are never recorded, and an
    // edit that stores the same id again changes nothing.
    if (!m_bulk && table.CurrentState() == TMemTable::State::Edit) {
        // The stored cell still holds the value from before this edit.
        const QString before = table.CellText(table.RecNo() - 1, m_destCode->Index());
        if (before != id) {
            m_changedCodes.insert(m_partCode->AsString(), id);
            changed();
        }
    }
}

// row is 0-based and unfiltered, so this is only used inside BulkWork. Post runs beforePost, which
// fills PATH and ERROR.
void TPartRefEditor::setDestCode(int row, const QString& categoryId)
{
    m_parts.SetRecNo(row + 1);
    m_parts.Edit();
    m_destCode->SetAsString(categoryId);
    m_parts.Post();
}

void TPartRefEditor::LoadMapping(ProgressSink& progress)
{
    LoadMappingFrom(m_mappingFile, progress);
}

void TPartRefEditor::LoadMappingFrom(const QString& fileName, ProgressSink& progress)
{
    // A file that cannot be read changes nothing: it is read whole first.
    const QList<MappingRow> rows = readMappingRows(fileName);

    // One progress step per mapping row read.
    progress.SetProgress(m_app.GetMessageText(QStringLiteral("msgLoadInfo")), true, static_cast<int>(rows.size()));
    ProgressEnd progressEnd{progress};
    // Declared after progressEnd, so the view is applied again before the progress is closed.
    BulkWork bulk(*this);
    QSet<QString> taken;
    for (const MappingRow& row : rows) {
        // Codes that are not parts are skipped; the first row for a code wins, as in Open.
        const int partRow = m_rowOfCode.value(row.code, -1);
        if (partRow >= 0 && !taken.contains(row.code)) {
            taken.insert(row.code);
            setDestCode(partRow, row.category);
            // A value loaded from a file is no user change.
            m_changedCodes.remove(row.code);
        }
        progress.StepProgress();
    }
    // The kept rows are replaced by those of the file just read.
    keepUnshownRows(rows);
    changed();
}

// Only parts with a valid category are written, each with an empty ES. The kept rows follow
// unchanged. Missing and invalid assignments are left out of the file.
void TPartRefEditor::writeMapping(ProgressSink& progress)
{
    BulkWork bulk(*this);
    progress.SetProgress(m_app.GetMessageText(QStringLiteral("msgSaveInfo")), true, m_parts.RecordCount());
    ProgressEnd progressEnd{progress};

    // Written straight from the part table: no copy of the rows into another table first.
    TTableTextWriter out({kMapPartCode, kMapDestCode, kMapSide});
    for (m_parts.First(); !m_parts.Eof(); m_parts.Next()) {
        if (m_error->AsInteger() == CategoryValid) {
            out.AppendValue(m_partCode->AsString());
            out.AppendValue(m_destCode->AsString());
            out.AppendValue(QString());
            out.EndRow();
        }
        progress.StepProgress();
    }
    // Each kept row holds its three values in the file's column order.
    for (const auto& kept : std::as_const(m_keptRows)) {
        for (const QString& value : kept) {
            out.AppendValue(value);
        }
        out.EndRow();
    }
    out.Commit(m_mappingFile);
    // Cleared only after Commit has returned, so a failed write keeps the changes listed.
    m_changedCodes.clear();
    changed();
}

void TPartRefEditor::Save(ProgressSink& progress)
{
    writeMapping(progress);
    m_ui.ShowInfoMessage(m_app.MessageWithValue("msgMapFileSaved", QDir::toNativeSeparators(m_mappingFile)));
}

// Without the reference file an error is shown, false is returned and nothing changes. Otherwise
// the reference is loaded and written over the mapping file.
bool TPartRefEditor::Reset(ProgressSink& progress)
{
    const QString reference = ReferenceFile();
    if (!QFileInfo(reference).isFile()) {
        m_ui.ShowErrorMessage(m_app.MessageWithValue("msgOrgMapFileFailed", QDir::toNativeSeparators(reference)));
        return false;
    }
    LoadMappingFrom(reference, progress);
    writeMapping(progress);
    m_ui.ShowInfoMessage(m_app.GetMessageText(QStringLiteral("msgMapFileRestored")));
    return true;
}

// Sorted by table position, so the list follows the order of the part table rather than the hash.
QList<PartAssignment> TPartRefEditor::ChangedAssignments() const
{
    QList<PartAssignment> assignments;
    assignments.reserve(m_changedCodes.size());
    for (auto it = m_changedCodes.cbegin(); it != m_changedCodes.cend(); ++it) {
        assignments.append({it.key(), it.value()});
    }
    std::sort(assignments.begin(), assignments.end(), [this](const PartAssignment& a, const PartAssignment& b) {
        return m_rowOfCode.value(a.partCode) < m_rowOfCode.value(b.partCode);
    });
    return assignments;
}

// Unknown codes are skipped and a code given twice counts once. The bulk posts are not recorded by
// beforePost, so each restored code is recorded here, with its stored value.
int TPartRefEditor::RestoreAssignments(const QList<PartAssignment>& assignments)
{
    QSet<QString> restored;
    {
        BulkWork bulk(*this);
        for (const PartAssignment& assignment : assignments) {
            const int row = m_rowOfCode.value(assignment.partCode, -1);
            if (row < 0) {
                continue;
            }
            setDestCode(row, assignment.category);
            // As stored: a category longer than the column was cut.
            m_changedCodes.insert(assignment.partCode, m_destCode->AsString());
            restored.insert(assignment.partCode);
        }
    }
    // Called after BulkWork has ended, so listeners see the view already applied.
    changed();
    return static_cast<int>(restored.size());
}

void TPartRefEditor::changed()
{
    if (m_onChanged) {
        m_onChanged();
    }
}

// The All view shows the parts of the current sub group. The other view shows every part, of any
// group, whose category is not valid. The filters capture field pointers and a copy of the sub
// group code, and read the record being tested.
void TPartRefEditor::applyView()
{
    if (!m_parts.Active()) {
        return;
    }
    if (m_view == View::All) {
        const Field* subGroup = m_subGroupCode;
        const QString wanted = m_subGroup;
        m_parts.SetFilter([subGroup, wanted](const TMemTable&) { return subGroup->AsString() == wanted; });
    } else {
        const Field* error = m_error;
        m_parts.SetFilter([error](const TMemTable&) { return error->AsInteger() != CategoryValid; });
    }
    m_parts.SetFiltered(true);
}

void TPartRefEditor::SetView(View view)
{
    m_view = view;
    applyView();
}

// Ignored before Open has given a database. The main group is reset before the query, so a failed
// load leaves none set.
void TPartRefEditor::SetMainGroup(int mainGroup)
{
    if (m_data == nullptr) {
        return;
    }
    m_mainGroup.reset();
    m_data->LoadQueryIntoTable(kSubGroupsSql, {{QStringLiteral("hptgrpnr"), mainGroup}}, m_subGroups);
    m_mainGroup = mainGroup;
    m_subGroups.First();
    const Field* code = m_subGroups.FindField(kSubGroupCode);
    SetSubGroup(code != nullptr && !m_subGroups.Eof() ? code->AsString() : QString());
}

// Stored in the error view too, and used once the view returns to All.
void TPartRefEditor::SetSubGroup(const QString& subGroupCode)
{
    m_subGroup = subGroupCode;
    if (m_view == View::All) {
        applyView();
    }
}

// viewRow is checked against the table's current RecordCount. The post goes through beforePost
// outside bulk work, so it counts as a user change. On failure the edit is cancelled, so no edit
// stays open.
bool TPartRefEditor::SetCategory(int viewRow, const QString& categoryId)
{
    if (!m_parts.Active() || viewRow < 0 || viewRow >= m_parts.RecordCount()) {
        return false;
    }
    m_parts.SetRecNo(viewRow + 1);
    m_parts.Edit();
    try {
        m_destCode->SetAsString(categoryId);
        m_parts.Post();
    } catch (...) {
        m_parts.Cancel();
        throw;
    }
    return true;
}

// A linear search by part code over the cell text; -1 when the table is closed or no row matches.
int TPartRefEditor::ViewRowOf(const QString& partCode) const
{
    if (!m_parts.Active()) {
        return -1;
    }
    const int column = m_partCode->Index();
    for (int row = 0; row < m_parts.RecordCount(); ++row) {
        if (m_parts.CellText(row, column) == partCode) {
            return row;
        }
    }
    return -1;
}
