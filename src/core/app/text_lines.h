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
