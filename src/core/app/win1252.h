#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// Every file the program reads or writes and the database connection carry
// Windows-1252 bytes. These functions are the one place where text crosses that
// boundary. All 256 byte values round-trip: the five bytes that Windows-1252
// leaves undefined (81, 8D, 8F, 90, 9D) map to the C1 control characters of the
// same code, as Windows itself does. A character that Windows-1252 cannot hold
// becomes "?".

QString decodeWin1252(QByteArrayView bytes);
QByteArray encodeWin1252(QStringView text);

/** Appends the Windows-1252 form of text to out (no intermediate buffer). */
void appendWin1252(QByteArray& out, QStringView text);

/**
 * Writes the Windows-1252 form of text to dst, which must hold text.size()
 * bytes; returns the bytes written (fewer when characters outside the BMP,
 * two UTF-16 units each, became one "?").
 */
qsizetype writeWin1252(QStringView text, char* dst);

/** Decodes into an existing string, reusing its capacity. */
void decodeWin1252Into(QString& out, const char* bytes, qsizetype size);

QChar win1252ToUnicode(uchar byte);
/** The byte for c, or '?' when Windows-1252 has no such character. */
uchar unicodeToWin1252(QChar c);
/** Whether c has a Windows-1252 byte of its own. */
bool isWin1252Char(QChar c);
