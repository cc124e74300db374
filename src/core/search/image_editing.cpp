#include "search/image_editing.h"

#include "app/progress_sink.h"
#include "images/image_files.h"
#include "table/mem_table.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString kImageFileName = QStringLiteral("ImageFileName");
const QString kStockNo = QStringLiteral("LAGER_NR");
const QString kDesignation = QStringLiteral("ETEIL_BEZ");
constexpr QChar kSeparator = QLatin1Char(';');

// Display updates off for a loop over the table, on again however it ends.
class ControlsOff
{
public:
    explicit ControlsOff(TMemTable& table)
        : m_table(table)
    {
        m_table.DisableControls();
    }
    ~ControlsOff()
    {
        if (m_table.CurrentState() == TMemTable::State::Edit || m_table.CurrentState() == TMemTable::State::Insert) {
            m_table.Cancel(); // the row whose writing failed
        }
        m_table.EnableControls();
    }
    ControlsOff(const ControlsOff&) = delete;
    ControlsOff& operator=(const ControlsOff&) = delete;

private:
    TMemTable& m_table;
};

// Appends name to the ";"-joined text when the result stays within maxLength.
bool appendName(QString& text, const QString& name, int maxLength)
{
    const qsizetype length = text.size() + (text.isEmpty() ? 0 : 1) + name.size();
    if (length > maxLength) {
        return false;
    }
    if (!text.isEmpty()) {
        text += kSeparator;
    }
    text += name;
    return true;
}

} // namespace

QString LimitImageNames(const QString& names, int maxLength, QStringList* leftOut)
{
    if (names.size() <= maxLength) {
        return names;
    }
    QString kept;
    bool full = false;
    for (const QString& name : names.split(kSeparator, Qt::SkipEmptyParts)) {
        // The first picture is the main one: the list keeps its order and ends at the first name that does not fit.
        full = full || !appendName(kept, name, maxLength);
        if (full && leftOut != nullptr) {
            leftOut->append(name);
        }
    }
    return kept;
}

void InsertImages(TMemTable& table, const QString& imageFolder, ProgressSink& progress, const QString& progressText)
{
    if (imageFolder.isEmpty()) {
        return;
    }
    const TImageFileIndex index(imageFolder);
    const Field& stockNo = table.FieldByName(kStockNo);
    Field& imageNames = table.FieldByName(kImageFileName);
    const int width = imageNames.Size() > 0 ? imageNames.Size() : kImageNamesWidth;

    progress.SetProgress(progressText, true, table.RecordCount());
    auto finish = [&] {
        table.First();
        progress.SetProgress(QString(), false, 0);
    };
    try {
        ControlsOff controlsOff(table);
        for (table.First(); !table.Eof(); table.Next()) {
            if (!stockNo.IsNull()) {
                const QString names = index.FindImageFiles(QString::number(stockNo.AsInteger()));
                if (!names.isEmpty()) {
                    table.Edit();
                    imageNames.SetAsString(LimitImageNames(names, width));
                    table.Post();
                }
            }
            progress.StepProgress();
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

TChosenImages ChosenImageNames(const QStringList& files, const QString& imageFolder)
{
    TChosenImages chosen;
    const QString folder = imageFolder.isEmpty() ? QString() : QDir(imageFolder).canonicalPath();
    bool full = false;
    for (const QString& file : files) {
        const QFileInfo info(file);
        const QString name = info.fileName();
        // Compared as the file system resolves them, so links and "." or ".." parts do not matter.
        const bool inFolder = !folder.isEmpty() && info.exists() && info.canonicalPath() == folder;
        if (!inFolder || !IsBareFileName(name) || name.contains(kSeparator)) {
            chosen.outsideFolder.append(file);
            continue;
        }
        full = full || !appendName(chosen.names, name, kImageNamesWidth);
        if (full) {
            chosen.tooLong.append(file);
        }
    }
    return chosen;
}

bool SameDesignation(const QString& a, const QString& b)
{
    // Qt's case folding is the Unicode one: "Ö" and "ö" are the same letter.
    return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

void ReplaceDesignations(TMemTable& table, const QString& oldText, const QString& newText, bool allRows)
{
    Field& designation = table.FieldByName(kDesignation);
    ControlsOff controlsOff(table);
    for (table.First(); !table.Eof(); table.Next()) {
        if (allRows || SameDesignation(designation.AsString(), oldText)) {
            table.Edit();
            designation.SetAsString(newText);
            table.Post();
        }
    }
}
