/*
 * Finds and deletes the temporary files that killed runs left beside the export file and its ZIP
 * archive. RemoveStaleTempFiles lists the candidates for each target with a wildcard filter. A
 * candidate must pass the name test of the writer that makes it (IsSaveFileTempName or
 * IsArchiveTempName), be a plain file and no link, and be older than minAge. For the archive it
 * must also lack the closing record that IsCompleteZipArchive looks for, and it must not show up
 * among any process's open descriptors in FileOpenByAnyProcess. Only the files that pass every
 * test and that QFile::remove deletes are returned.
 */
#include "export/stale_temp_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <functional>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr qsizetype kSuffixChars = 6; // "XXXXXX" of the name templates

bool isAsciiLower(QChar c)
{
    return c >= QLatin1Char('a') && c <= QLatin1Char('z');
}

bool isAsciiUpper(QChar c)
{
    return c >= QLatin1Char('A') && c <= QLatin1Char('Z');
}

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

/** The six characters after target and a dot, or empty when name is not of that form. */
QString suffixOf(const QString& name, const QString& target)
{
    // The name must be exactly target, a dot and six characters: for target "a.csv" (5 characters)
    // only 12-character names such as "a.csv.AbCdEf" qualify.
    if (target.isEmpty() || name.size() != target.size() + 1 + kSuffixChars || !name.startsWith(target)
        || name.at(target.size()) != QLatin1Char('.')) {
        return {};
    }
    return name.right(kSuffixChars);
}

// A ZIP archive ends with its end-of-central-directory record ("PK\5\6",
// 22 bytes plus a comment of at most 65535): libzip writes it last, just
// before the temporary file takes the archive's place.
constexpr qint64 kZipTailBytes = 22 + 65535;

} // namespace

bool IsArchiveTempName(const QString& name, const QString& archive)
{
    const QString suffix = suffixOf(name, archive);
    if (suffix.isEmpty()) {
        return false;
    }
    for (const QChar c : suffix) {
        if (!isAsciiLower(c) && !isAsciiUpper(c) && !isAsciiDigit(c)) {
            return false;
        }
    }
    return true;
}

bool IsSaveFileTempName(const QString& name, const QString& file)
{
    const QString suffix = suffixOf(name, file);
    if (suffix.isEmpty()) {
        return false;
    }
    // A digit or any other character rejects the suffix; only letters are counted, by case.
    int lower = 0;
    int upper = 0;
    for (const QChar c : suffix) {
        if (isAsciiLower(c)) {
            ++lower;
        } else if (isAsciiUpper(c)) {
            ++upper;
        } else {
            return false;
        }
    }
    // "Backup" has its one capital at index 0 and is refused; "bAckup" and "abcDEF" pass.
    const bool capitalisedWord = upper == 1 && isAsciiUpper(suffix.at(0));
    return lower > 0 && upper > 0 && !capitalisedWord;
}

bool IsCompleteZipArchive(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return true; // what cannot be read is not ours to judge
    }
    const qint64 size = file.size();
    // A file longer than the tail is read from 65557 bytes before its end, enough for the closing
    // record with the longest comment; a shorter file is read whole. A failed seek counts as
    // complete, so the file is kept.
    if (size > kZipTailBytes && !file.seek(size - kZipTailBytes)) {
        return true;
    }
    // The signature may stand anywhere in the bytes read; a match inside the comment also counts.
    return file.readAll().contains(QByteArrayLiteral("PK\x05\x06"));
}

bool FileOpenByAnyProcess(const QString& path)
{
    const fs::path file = QFileInfo(path).filesystemAbsoluteFilePath();
    // Each numeric entry of /proc is a process, and its fd folder holds one link per open
    // descriptor.
    const QStringList processes = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& process : processes) {
        bool isNumber = false;
        process.toInt(&isNumber);
        if (!isNumber) {
            continue;
        }
        // A process of another user whose list cannot be read counts as not holding it.
        std::error_code error;
        // An error while opening or stepping through a process's fd folder ends the scan of that
        // process only.
        for (fs::directory_iterator fd(fs::path("/proc") / process.toStdString() / "fd", error), end;
             !error && fd != end;
             fd.increment(error)) {
            std::error_code same;
            // equivalent compares the files the links resolve to, so a descriptor reached through
            // another path still matches; a comparison error counts as no match.
            if (fs::equivalent(fd->path(), file, same) && !same) {
                return true;
            }
        }
    }
    return false;
}

QStringList RemoveStaleTempFiles(const QString& exportFile,
                                 const QString& archive,
                                 const QDateTime& now,
                                 std::chrono::seconds minAge)
{
    struct Target
    {
        QString path;
        std::function<bool(const QString& name, const QString& target)> isTemp;
        bool onlyIncompleteArchives;
    };
    const Target targets[] = {
        {exportFile, IsSaveFileTempName, false},
        {archive, IsArchiveTempName, true},
    };
    QStringList removed;
    for (const Target& target : targets) {
        const QFileInfo info(target.path);
        const QString name = info.fileName();
        if (name.isEmpty()) {
            continue;
        }
        const QDir folder = info.absoluteDir();
        // A name with wildcard characters of its own is matched by the exact test below only.
        const bool plainName = !name.contains(QLatin1Char('*')) && !name.contains(QLatin1Char('?'))
                               && !name.contains(QLatin1Char('[')) && !name.contains(QLatin1Char(']'));
        const QString filter = plainName ? name + QStringLiteral(".??????") : QStringLiteral("*");
        // Hidden and System widen the listing to dot files and special entries, which the
        // following tests then sort out.
        const QStringList candidates = folder.entryList({filter}, QDir::Files | QDir::Hidden | QDir::System);
        for (const QString& candidate : candidates) {
            const QFileInfo found(folder.filePath(candidate));
            // A file changed less than minAge seconds before now, such as 59 minutes ago with the
            // default hour, is skipped because a run may still be writing it.
            if (!target.isTemp(candidate, name) || found.isSymLink() || !found.isFile()
                || found.lastModified().secsTo(now) < minAge.count()) {
                continue;
            }
            // The /proc scan, the costliest test, runs only for files that passed every other
            // check.
            if ((target.onlyIncompleteArchives && IsCompleteZipArchive(found.filePath()))
                || FileOpenByAnyProcess(found.filePath())) {
                continue;
            }
            // A failed removal leaves the file in place and out of the returned list.
            if (QFile::remove(found.filePath())) {
                removed << found.filePath();
            }
        }
    }
    return removed;
}
