#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <chrono>

/**
 * How long a temporary file must have gone unchanged before it counts as
 * left behind. A live run writes its temporary file as it goes (the packer
 * block by block, the export file at least at its end, after the minutes a
 * large buffered export takes); an hour is far beyond either.
 */
inline constexpr std::chrono::seconds kStaleTempAge{3600};

/** Whether name is libzip's temporary name for the archive (bare names): the archive, ".", six letters or digits. */
bool IsArchiveTempName(const QString& name, const QString& archive);

/**
 * Whether name is QSaveFile's temporary name for file (bare names): the
 * file, ".", and six letters of mixed case. Six letters of one case or a
 * capitalised word ("backup", "BACKUP", "Backup") are names people give
 * their copies and never count; the few temporary files named like that are
 * left alone.
 */
bool IsSaveFileTempName(const QString& name, const QString& file);

/** Whether the file ends with a ZIP archive's closing record, as a complete archive does. */
bool IsCompleteZipArchive(const QString& path);

/**
 * Whether some process holds the file open, as far as the system shows it
 * (the /proc file system). False where that cannot be seen.
 */
bool FileOpenByAnyProcess(const QString& path);

/**
 * Removes what killed runs left beside exportFile and its archive (full
 * paths of the files really replaced): their temporary files, when they are
 * plain files unchanged for minAge before now that no process holds open, so
 * a run writing the same file at this moment keeps its own; of the archive's
 * only the incomplete ones, so a user's copy named like one stays. Anything
 * else in the folder is left alone, also when removing fails. Returns the
 * removed files.
 */
QStringList RemoveStaleTempFiles(const QString& exportFile,
                                 const QString& archive,
                                 const QDateTime& now,
                                 std::chrono::seconds minAge = kStaleTempAge);
