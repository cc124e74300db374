#pragma once

#include <QByteArrayView>
#include <QList>

/** One line of a text file and the line end that followed it (empty for the last line without one). */
struct TextLine
{
    QByteArrayView text;
    QByteArrayView ending;
};

/**
 * The lines of file content, each ended by CR LF, a lone CR or a lone LF, as
 * files written on any system arrive. Content after the last line end is a
 * line of its own; nothing after it is none. The views point into data.
 */
QList<TextLine> SplitTextLines(QByteArrayView data);

/** The UTF-8 byte-order mark (EF BB BF). */
inline constexpr QByteArrayView kUtf8ByteOrderMark("\xEF\xBB\xBF", 3);

/**
 * The UTF-8 byte-order mark at the start of data, or an empty view. Text
 * editors on Windows put one in front of files they save; it is no part of the
 * text, so every reader of settings, table and support files skips it.
 */
QByteArrayView ByteOrderMarkOf(QByteArrayView data);

/** data without a UTF-8 byte-order mark at its start. */
QByteArrayView SkipByteOrderMark(QByteArrayView data);
