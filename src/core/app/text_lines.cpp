/*
 * Splits raw file bytes into line views with their line ends, and finds or skips a leading UTF-8
 * byte-order mark. Every returned view points into the caller's data, which must outlive the
 * views.
 */
#include "app/text_lines.h"

QList<TextLine> SplitTextLines(QByteArrayView data)
{
    QList<TextLine> lines;
    qsizetype pos = 0;
    const qsizetype size = data.size();
    while (pos < size) {
        qsizetype end = pos;
        while (end < size && data[end] != '\r' && data[end] != '\n') {
            ++end;
        }
        qsizetype endingSize = 0;
        if (end < size) {
            // Only a CR directly before an LF joins it into a two-byte ending, so "a\r\rb" gives
            // "a", an empty line and "b".
            endingSize = (data[end] == '\r' && end + 1 < size && data[end + 1] == '\n') ? 2 : 1;
        }
        lines.append({data.sliced(pos, end - pos), data.sliced(end, endingSize)});
        pos = end + endingSize;
    }
    return lines;
}

QByteArrayView ByteOrderMarkOf(QByteArrayView data)
{
    return data.startsWith(kUtf8ByteOrderMark) ? data.first(kUtf8ByteOrderMark.size()) : QByteArrayView();
}

QByteArrayView SkipByteOrderMark(QByteArrayView data)
{
    // Without a mark the view has size 0, and the whole data is returned.
    return data.sliced(ByteOrderMarkOf(data).size());
}
