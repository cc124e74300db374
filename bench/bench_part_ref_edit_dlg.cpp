// The category mapping editor on a large mapping, on the installation beside
// the program (offscreen platform): the part catalogue of its parts database
// is filled up to 10,000 part codes, a category file of 30,000 nodes (four
// levels) and a mapping of every part code (some invalid, some missing, ES
// rows and codes of another database among them) are written into a folder of
// their own. Alternately, in one run:
//   files:   the category file and the mapping file read into tables, and the
//            parts query run into a table - the reading the editor cannot do
//            without;
//   editor:  the editor's tables opened with the mapping, without a window
//            (tree, index, posting rule, views);
//   dialog:  the window constructed, opened on the files, shown, events
//            processed until the event loop first goes idle;
//   write:   the rows of the saved mapping written with the table-file writer
//            alone;
//   save:    the editor saving the mapping (the rows gathered from the part
//            table and the kept rows, written atomically).
//   bench_part_ref_edit_dlg [rounds]     default 9

#include "app/app_mod.h"
#include "app/progress_sink.h"
#include "bench_timing.h"
#include "db/data_mod.h"
#include "db/fb_database.h"
#include "db/fb_query.h"
#include "options/option_frame.h"
#include "options/part_ref_edit_dlg.h"
#include "options/part_ref_editor.h"
#include "silent_interaction.h"
#include "table/table_text_file.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kPartCodes = 10'000;
constexpr int kCategories = 30'000;

/** Messages of a save are the same every round: they are not printed. */
class QuietInteraction : public SilentInteraction
{
public:
    void ShowInfoMessage(const QString&) override {}
};

/**
 * Adds part codes "Z0000".. to the catalogue until it holds kPartCodes codes,
 * spread over the existing sub-groups; a later run finds them there. False
 * when the catalogue cannot be filled.
 */
bool fillPartCatalogue(TDataMod& data)
{
    std::vector<std::pair<QString, int>> subGroups;
    auto groups = data.NewQuery(QStringLiteral("select ugrpcode, hptgrpnr from part_ugrp order by ugrpcode"));
    for (groups->Open(); !groups->Eof(); groups->Next()) {
        subGroups.emplace_back(groups->Fields(0).AsString(), groups->Fields(1).AsInteger());
    }
    auto count = data.NewQuery(QStringLiteral("select count(*) from part_kat where part_code not starting with 'Z'"));
    count->Open();
    const int missing = kPartCodes - count->Fields(0).AsInteger();
    if (subGroups.empty() || missing < 0) {
        return false;
    }
    data.IbDb().Commit(); // the default transaction reads only until told otherwise
    data.IbDb().SetReadOnly(false);
    auto insert = data.NewQuery(
        QStringLiteral("update or insert into part_kat (part_code, part_text, ugrpcode, hptgrpnr, enabled)\n"
                       "values (:code, :text, :ugrp, :hgrp, -1) matching (part_code)"));
    for (int i = 0; i < missing; ++i) {
        const auto& [subGroup, mainGroup] = subGroups[static_cast<size_t>(i) % subGroups.size()];
        insert->ParamByName(QStringLiteral("code")).SetAsString(QStringLiteral("Z%1").arg(i, 4, 10, QLatin1Char('0')));
        insert->ParamByName(QStringLiteral("text")).SetAsString(QStringLiteral("Ersatzteil %1").arg(i));
        insert->ParamByName(QStringLiteral("ugrp")).SetAsString(subGroup);
        insert->ParamByName(QStringLiteral("hgrp")).SetAsInteger(mainGroup);
        insert->ExecSQL();
    }
    data.IbDb().Commit();
    data.IbDb().SetReadOnly(true);
    return true;
}

/** Four levels: 30 top nodes, 10 children each, 10 below those, and leaves up to kCategories nodes. */
QStringList writeCategoryFile(const QString& fileName)
{
    TCategoryTree tree;
    TMemTable& table = tree.Table();
    const QString root = QStringLiteral("Auto & Motorrad: Teile");
    QStringList leaves;
    int nextId = 100000;
    auto add = [&](const QString& parent, const QString& descr, const QString& path) {
        const QString id = QString::number(nextId++);
        table.Append();
        table.FieldByName(QStringLiteral("CategoryId")).SetAsString(id);
        table.FieldByName(QStringLiteral("ParentId")).SetAsString(parent);
        table.FieldByName(QStringLiteral("Descr")).SetAsString(descr);
        table.FieldByName(QStringLiteral("PATH")).SetAsString(path + QStringLiteral(" > ") + descr);
        table.Post();
        return id;
    };
    struct Level
    {
        QString id;
        QString path;
    };
    std::vector<Level> thirdLevel;
    for (int a = 1; a <= 30; ++a) {
        const QString aDescr = QStringLiteral("Baugruppe %1").arg(a);
        const QString aId = add(QStringLiteral("-1"), aDescr, root);
        for (int b = 1; b <= 10; ++b) {
            const QString bDescr = QStringLiteral("Teilegruppe %1.%2").arg(a).arg(b);
            const QString bPath = root + QStringLiteral(" > ") + aDescr;
            const QString bId = add(aId, bDescr, bPath);
            for (int c = 1; c <= 10; ++c) {
                const QString cDescr = QStringLiteral("Teileart %1.%2.%3").arg(a).arg(b).arg(c);
                const QString cPath = bPath + QStringLiteral(" > ") + bDescr;
                thirdLevel.push_back({add(bId, cDescr, cPath), cPath + QStringLiteral(" > ") + cDescr});
            }
        }
    }
    for (int n = 0; table.RecordCount() < kCategories; ++n) {
        const Level& parent = thirdLevel[static_cast<size_t>(n) % thirdLevel.size()];
        leaves.append(add(parent.id, QStringLiteral("Ausführung %1").arg(n), parent.path));
    }
    SaveTableToTextFile(table, fileName);
    return leaves;
}

void defineMappingTable(TMemTable& table)
{
    table.AddField(QStringLiteral("PARTCODE"), FieldType::String, 255);
    table.AddField(QStringLiteral("DESTCODE"), FieldType::String, 255);
    table.AddField(QStringLiteral("ES"), FieldType::String, 255);
    table.Open();
}

/**
 * Every part code with a leaf category, except every 40th (no row: missing)
 * and every 50th (an id the file does not have); then 100 rows with a
 * qualifier and 100 codes of another database.
 */
void writeMappingFile(TDataMod& data, const QStringList& leaves, const QString& fileName)
{
    TMemTable parts;
    data.LoadQueryIntoTable(TPartRefEditor::kPartsSql, parts);
    TMemTable mapping;
    defineMappingTable(mapping);
    auto row = [&mapping](const QString& code, const QString& dest, const QString& side) {
        mapping.Append();
        mapping.Fields(0).SetAsString(code);
        mapping.Fields(1).SetAsString(dest);
        mapping.Fields(2).SetAsString(side);
        mapping.Post();
    };
    int n = 0;
    for (parts.First(); !parts.Eof(); parts.Next(), ++n) {
        const QString code = parts.FieldByName(QStringLiteral("PART_CODE")).AsString();
        if (n % 40 == 39) {
            continue;
        }
        row(code, n % 50 == 49 ? QStringLiteral("999999999") : leaves[n % leaves.size()], QString());
        if (n % 100 == 0) {
            row(code, leaves[(n + 7) % leaves.size()], QStringLiteral("L"));
        }
    }
    for (int i = 0; i < 100; ++i) {
        row(QStringLiteral("X%1").arg(i, 4, 10, QLatin1Char('0')), leaves[i], QString());
    }
    SaveTableToTextFile(mapping, fileName);
}

double readFiles(TDataMod& data, const QString& categoryFile, const QString& mappingFile, qsizetype& sink)
{
    QElapsedTimer t;
    t.start();
    TCategoryTree categories;
    LoadTableFromTextFile(categories.Table(), categoryFile);
    TMemTable mapping;
    defineMappingTable(mapping);
    LoadTableFromTextFile(mapping, mappingFile);
    TMemTable parts;
    data.LoadQueryIntoTable(TPartRefEditor::kPartsSql, parts);
    const double elapsed = ms(t);
    sink += categories.Table().RecordCount() + mapping.RecordCount() + parts.RecordCount();
    return elapsed;
}

double openEditor(const TAppMod& app,
                  TDataMod& data,
                  UserInteraction& ui,
                  const QString& categoryFile,
                  const QString& mappingFile,
                  qsizetype& sink)
{
    QElapsedTimer t;
    t.start();
    TPartRefEditor editor(app, ui);
    editor.Open(data, mappingFile, categoryFile);
    const double elapsed = ms(t);
    sink += editor.Parts().RecordCount();
    return elapsed;
}

double openDialog(const OptionContext& context, const QString& categoryFile, const QString& mappingFile)
{
    QElapsedTimer t;
    t.start();
    TPartRefEditDlg dlg(context);
    dlg.Open(mappingFile, categoryFile);
    dlg.show();
    runUntilIdle();
    const double elapsed = ms(t);
    dlg.hide();
    return elapsed;
}

/** Writes the rows of mappingFile again with the table-file writer alone. */
double writeRows(const QString& mappingFile, const QString& target)
{
    TMemTable rows;
    defineMappingTable(rows);
    LoadTableFromTextFile(rows, mappingFile);
    QElapsedTimer t;
    t.start();
    SaveTableToTextFile(rows, target);
    return ms(t);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication qapp(argc, argv);
    const int rounds = std::max(1, qapp.arguments().value(1, QStringLiteral("9")).toInt());

    const QString prog = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    TAppMod app(prog, prog);
    QuietInteraction ui;
    TDataMod data(app, ui);
    if (!data.DataModuleCreate()) {
        std::printf("no connection to the parts database\n");
        return 1;
    }
    if (!fillPartCatalogue(data)) {
        std::printf("the part catalogue could not be filled\n");
        return 1;
    }
    QTemporaryDir dir;
    const QString categoryFile = dir.filePath(QStringLiteral("category.dat"));
    const QString mappingFile = dir.filePath(QStringLiteral("partref.txt"));
    const QString written = dir.filePath(QStringLiteral("written.txt"));
    writeMappingFile(data, writeCategoryFile(categoryFile), mappingFile);
    const OptionContext context{app, data, ui};

    TPartRefEditor saving(app, ui);
    saving.Open(data, mappingFile, categoryFile);
    NoProgress progress;
    saving.SetView(TPartRefEditor::View::Errors);
    std::printf("%d part codes, %d of them without a valid category; %d categories; mapping file %lld KB\n",
                kPartCodes,
                saving.Parts().RecordCount(),
                saving.Categories().Count(),
                static_cast<long long>(QFileInfo(mappingFile).size() / 1024));

    // One of each first, so the fonts, the styles and the file cache are warm for all.
    qsizetype sink = 0;
    readFiles(data, categoryFile, mappingFile, sink);
    openEditor(app, data, ui, categoryFile, mappingFile, sink);
    openDialog(context, categoryFile, mappingFile);
    std::vector<double> files;
    std::vector<double> editor;
    std::vector<double> dialog;
    std::vector<double> write;
    std::vector<double> save;
    for (int i = 0; i < rounds; ++i) {
        files.push_back(readFiles(data, categoryFile, mappingFile, sink));
        editor.push_back(openEditor(app, data, ui, categoryFile, mappingFile, sink));
        dialog.push_back(openDialog(context, categoryFile, mappingFile));
        QElapsedTimer t;
        t.start();
        saving.Save(progress);
        save.push_back(ms(t));
        write.push_back(writeRows(mappingFile, written));
    }
    const double f = median(files);
    const double e = median(editor);
    const double d = median(dialog);
    const double w = median(write);
    const double s = median(save);
    std::printf("category mapping editor, median of %d rounds (%lld)\n", rounds, static_cast<long long>(sink % 10));
    std::printf("  two files read and the parts query run:       %8.2f ms\n", f);
    std::printf("  the editor's tables opened with the mapping:  %8.2f ms  ratio %.2f\n", e, e / f);
    std::printf("  the window opened, shown, to first idle pass: %8.2f ms  ratio %.2f (goal <= 2)\n", d, d / f);
    std::printf("  the saved rows written by the table writer:   %8.2f ms\n", w);
    std::printf("  the editor saving the mapping:                %8.2f ms  ratio %.2f (goal <= 2)\n", s, s / w);
    return 0;
}
