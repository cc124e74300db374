#include "table/binary_copy.h"

#include "table/mem_table.h"

#include <QFileInfo>

#include <exception>

QString BinaryCopyName(const QString& textFile)
{
    const QFileInfo info(textFile);
    const QString folder = textFile.left(textFile.size() - info.fileName().size());
    return folder + info.completeBaseName() + QStringLiteral(".HV");
}

QString SaveBinaryCopy(TMemTable& table, const QString& textFile)
{
    // A copy written after the text file's last change already holds it:
    // rewriting it (and waiting for the disk) on every opening of a page
    // would change nothing.
    const QFileInfo text(textFile);
    const QFileInfo copy(BinaryCopyName(textFile));
    if (copy.isFile() && text.isFile() && copy.lastModified() > text.lastModified()) {
        return QString();
    }
    try {
        table.SaveToBinaryFile(BinaryCopyName(textFile));
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return QString();
}
