#include "export/output_fate.h"

#include <QFileInfo>

TFileState TFileState::Of(const QString& file)
{
    const QFileInfo info(file);
    // A folder in the file's place is no file of ours.
    if (!info.exists() || info.isDir()) {
        return {};
    }
    return {true, info.size(), info.lastModified()};
}

OutputFate DecideOutputFate(const TFileState& before, const TFileState& after, bool exportFileMade)
{
    if (!after.exists) {
        return OutputFate::NotCreated;
    }
    if (exportFileMade) {
        return OutputFate::MadeWithoutArchive;
    }
    // A run that fails keeps the previous file: its content goes into a
    // temporary file that takes the file's place only at the very end.
    if (after == before) {
        return OutputFate::Unchanged;
    }
    return OutputFate::Changed;
}

QString OutputFateMessageKey(OutputFate fate)
{
    switch (fate) {
    case OutputFate::NotCreated:
        return QStringLiteral("msgFileNotCreated");
    case OutputFate::Unchanged:
        return QStringLiteral("msgFileUnchanged");
    case OutputFate::MadeWithoutArchive:
        return QStringLiteral("msgFileWithoutArchive");
    case OutputFate::Changed:
        break;
    }
    return QStringLiteral("msgFileChanged");
}
