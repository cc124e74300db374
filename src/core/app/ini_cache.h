#pragma once

#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <memory>

/**
 * A settings file as TIniFile reads it, parsed once so that a lookup is two
 * hash look-ups. Names are found by their case-folded form, which compares
 * exactly as QString::compare(..., Qt::CaseInsensitive) does.
 */
struct ParsedIni
{
    struct Section
    {
        /** Key as the file spells it and value without enclosing quotes (not shortened), in file order;
         *  of keys that appear more than once, the first only. */
        QList<QPair<QString, QString>> entries;
        QHash<QString, qsizetype> keyIndex; // folded key -> position in entries
    };

    /** Every section name in file order, as first spelt. */
    QStringList sectionNames;
    /** Parallel to sectionNames: the entries of the first section of that name; later ones are never read. */
    QList<Section> sections;
    QHash<QString, qsizetype> sectionIndex; // folded name -> position in sections

    /** The section of that name (already trimmed), or nullptr. */
    const Section* find(const QString& name) const;
    /** The value of the key (already trimmed) in the section, or nullptr. */
    const QString* value(const QString& section, const QString& key) const;
};

/** The form in which names are compared. */
QString FoldIniName(const QString& name);

/** Parses file content; defined beside TIniFile, which owns the syntax. */
ParsedIni ParseIni(QByteArrayView data);

/**
 * The parsed content of a settings file. A process-wide cache of the most
 * recently used files is checked against the file's stamp (size, times to the
 * nanosecond, identity) on every call, so a change by anyone is seen by the
 * next call; a file is read and parsed again only when it changed. A missing
 * or unreadable file gives no entries. Safe to call from any thread; the
 * result is shared and never changes.
 */
std::shared_ptr<const ParsedIni> LoadParsedIni(const QString& fileName);

/** Drops the cached content of the file: called after every write of it. */
void ForgetParsedIni(const QString& fileName);
