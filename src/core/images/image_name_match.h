#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>

// Name matching shared by the per-call picture search and the picture index,
// so both agree on every name.
namespace imagematch {

inline constexpr int kPaddedWidth = 10;
inline constexpr qsizetype kExtensionSize = 4;     // ".jpg"
inline constexpr qsizetype kIndexedSuffixSize = 8; // "_???.jpg"

/** Case folding as a file search compares names: UTF-16 unit by unit. */
QChar fold(QChar c);
bool equalsFolded(QStringView a, QStringView b);
/** Whether name ends with ".jpg" in any case. */
bool hasPictureExtension(QStringView name);

/**
 * FNV-1a over the case-folded UTF-16 units of a stem, leading zeros left out:
 * a number and its zero-padded form share one hash, so one lookup finds the
 * pictures of both.
 */
struct StemHash
{
    quint32 value = 2166136261u;
    bool leading = true;
    void add(QChar c)
    {
        if (leading && c == QLatin1Char('0')) {
            return;
        }
        leading = false;
        const char16_t u = fold(c).unicode();
        value = (value ^ (u & 0xFFu)) * 16777619u;
        value = (value ^ (u >> 8)) * 16777619u;
    }
    static quint32 of(QStringView stem)
    {
        StemHash hash;
        for (const QChar c : stem) {
            hash.add(c);
        }
        return hash.value;
    }
};

/**
 * Calls add(hash, indexed) for each stem a file name answers: "<stem>.jpg"
 * matches the mask "<stem>.JPG" (indexed false), and "<stem>_xyz.jpg" also
 * matches "<stem>_???.JPG" for any three characters xyz (indexed true).
 * Names without the picture extension answer nothing.
 */
template <typename Add> void forEachStem(QStringView name, Add add)
{
    if (!hasPictureExtension(name)) {
        return;
    }
    const qsizetype size = name.size();
    const bool indexed = size >= kIndexedSuffixSize && name[size - kIndexedSuffixSize] == QLatin1Char('_');
    StemHash hash;
    for (qsizetype i = 0; i < size - kExtensionSize; ++i) {
        if (indexed && i == size - kIndexedSuffixSize) {
            add(hash.value, true);
        }
        hash.add(name[i]);
    }
    add(hash.value, false);
}

/**
 * A stock number's two stems: the number as is and zero-padded to ten places
 * (the same when the number is that long already). They share one StemHash.
 */
struct Stems
{
    QStringView plain;
    QStringView padded;
};

/** Whether name, answering a stem as forEachStem reported it, answers one of stems. */
inline bool answersStem(QStringView name, bool indexed, const Stems& stems)
{
    const qsizetype stemSize = name.size() - (indexed ? kIndexedSuffixSize : kExtensionSize);
    const QStringView stem = name.left(stemSize);
    return (stemSize == stems.plain.size() && equalsFolded(stem, stems.plain))
           || (stemSize == stems.padded.size() && equalsFolded(stem, stems.padded));
}

/** Appends name to a ";"-joined list of file names. */
inline void appendJoined(QString& joined, QStringView name)
{
    if (!joined.isEmpty()) {
        joined += QLatin1Char(';');
    }
    joined += name;
}

/** The four masks a stock number's pictures match. */
QStringList masksFor(const QString& stockNo);
bool matchesAny(QStringView name, const QStringList& masks);

/**
 * The files directly in folder, in the order the directory listing gives them.
 * Hidden and system files count, as they do for a file search on Windows;
 * folders (also through a link) do not. An empty or missing folder lists nothing.
 */
void listFiles(const QString& folder, const std::function<void(const QString&)>& visit);

} // namespace imagematch
