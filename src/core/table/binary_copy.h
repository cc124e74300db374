#pragma once

#include <QString>

class TMemTable;

// Some support tables are also kept beside their text file as a binary copy
// (the export-list layout, extension ".HV") for other tools; nothing of ours
// reads it back. The support folder of an installed program is often
// read-only, so the copy is written when it can be and its failure is the
// caller's to note or to pass over.

/** The text file's name with the extension ".HV", in the same folder. */
QString BinaryCopyName(const QString& textFile);

/**
 * Writes the table (read from textFile) as the binary copy of textFile; empty
 * on success, else why it could not be written. A copy that is newer than the
 * text file is left as it is.
 */
QString SaveBinaryCopy(TMemTable& table, const QString& textFile);
