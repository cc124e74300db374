// Feeds arbitrary bytes to the readers of the part-reference mapping file
// ("partref.txt"): the export's, which loads it into the data module's
// mapping table and looks categories up there, and the mapping editor's,
// which reads it whole and keeps the rows it does not show. Each must load or
// refuse with AppError, never crash, hang or read out of bounds.

#include "app/app_error.h"
#include "app/app_mod.h"
#include "app/progress_sink.h"
#include "app/user_interaction.h"
#include "db/data_mod.h"
#include "export/export_functions.h"
#include "fuzz_support.h"
#include "options/part_ref_editor.h"
#include "table/table_text_file.h"

namespace {

/** Answers every question with "no": the readers ask nothing, the modules need someone to ask. */
class NoUser : public UserInteraction
{
public:
    void ShowInfoMessage(const QString&) override {}
    void ShowErrorMessage(const QString&) override {}
    DialogResult AskQuestion(const QString&) override { return DialogResult::No; }
    SaveChangesAnswer AskSaveChanges(const QString&) override { return SaveChangesAnswer::Cancel; }
    RecoveryAnswer AskRecovery(const QString&) override { return RecoveryAnswer::Discard; }
    bool SelectFolder(const QString&, QString&) override { return false; }
    bool SelectOpenFile(const QString&, const QString&, QString&) override { return false; }
    bool SelectOpenFiles(const QString&, const QString&, QStringList&) override { return false; }
    bool SelectSaveFile(QString&, const QString&, const QString&) override { return false; }
    bool AskDbServer(const std::function<bool(const QString&)>&, QString&) override { return false; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static NoUser* user = new NoUser;
    static TAppMod* app = new TAppMod(Fuzz::Folder(), Fuzz::Folder());
    static TDataMod* dataMod = new TDataMod(*app, *user);
    static const QString mappingFile = Fuzz::FilePath(QStringLiteral("partref.txt"));
    const QByteArray bytes = Fuzz::Bytes(data, size);
    Fuzz::WriteFile(mappingFile, bytes);

    // The export: the data module's mapping table, then the look-ups of the article writers.
    TMemTable& mapping = dataMod->PartCodeRef();
    mapping.Close();
    mapping.Open();
    try {
        LoadTableFromTextFile(mapping, mappingFile);
    } catch (const AppError&) {
    }
    QStringList codes;
    for (mapping.First(); !mapping.Eof() && codes.size() < 50; mapping.Next()) {
        codes.append(mapping.FieldByName(QStringLiteral("PARTCODE")).AsString());
    }
    codes.append(QStringLiteral("00001"));
    for (const QString& code : std::as_const(codes)) {
        QString category;
        (void)FindCategory(mapping, code, category);
        (void)FindCategoryBySide(mapping, code, QStringLiteral("L"), category);
        (void)FindCategoryBySide(mapping, code, QString(), category);
    }

    // The editor: without a parts database every row is one it keeps for saving.
    TPartRefEditor editor(*app, *user);
    editor.Parts().Open();
    NoProgress progress;
    try {
        editor.LoadMappingFrom(mappingFile, progress);
    } catch (const AppError&) {
    }
    Fuzz::Expect(!editor.Modified(), "reading a mapping changes nothing");
    for (const QString& code : std::as_const(codes)) {
        (void)editor.Classify(code);
    }
    return 0;
}
