#pragma once

#include <QList>
#include <QPair>
#include <QString>

/**
 * The layout files (GridLayoutFile, DialogLayoutFile) belong to the program:
 * the windows keep their placement and column layouts there, and nobody else
 * reads or edits them. They are plain settings files, read as TIniFile reads
 * (names without regard to case, the first of duplicate sections and keys).
 *
 * Reading a section costs one pass over the file however many values are
 * taken from it, and none while the file is unchanged (see ini_cache.h).
 * Writing a section writes the whole file once, atomically: the section gets
 * exactly the entries given, and of the other sections only what the program
 * knows (LayoutSectionRules) is kept, so garbage, unknown keys and sections
 * of other versions are gone after the next save and the file stays small.
 */
namespace LayoutFile {

using Entries = QList<QPair<QString, QString>>;

/** Key and value of every entry of the section, in file order; nothing when the file or section is missing. */
Entries ReadSection(const QString& fileName, const QString& section);

/**
 * Replaces the section by the entries and drops what is unknown. Throws
 * AppError ("In <file> kann nicht geschrieben werden") when the file cannot be
 * written, and when it exists but cannot be read (it is then left alone).
 */
void WriteSection(const QString& fileName, const QString& section, const Entries& entries);

} // namespace LayoutFile
