#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>
#include <vector>

/**
 * A settings file as TIniFile reads it. Reading the file finds its sections;
 * a section's entries are parsed when it is first looked at (a large file
 * holds many sections, a program reads few), after which a lookup is two hash
 * look-ups. Names are found by their case-folded form, which compares exactly
 * as QString::compare(..., Qt::CaseInsensitive) does. Safe to read from any
 * number of threads at once.
 */
class ParsedIni
{
public:
    using Entries = QList<QPair<QString, QString>>;

    ParsedIni() = default;
    /** Finds the sections of file content, which is kept; a leading byte-order mark is skipped. */
    explicit ParsedIni(QByteArray data);
    ParsedIni(const ParsedIni&) = delete;
    ParsedIni& operator=(const ParsedIni&) = delete;

    /** Every section name in file order, as first spelt. */
    const QStringList& SectionNames() const { return m_sectionNames; }
    /** Whether a section of that name (trimmed) exists. */
    bool HasSection(const QString& section) const { return find(section) != nullptr; }

    /**
     * The entries of the first section of that name (trimmed; later sections
     * of the same name are never read), or nullptr: key as the file spells it
     * and value without enclosing quotes (not shortened), in file order; of
     * keys that appear more than once, the first only.
     */
    const Entries* SectionEntries(const QString& section) const;
    /** The value of the key (trimmed) in the section, or nullptr. */
    const QString* Value(const QString& section, const QString& key) const;

private:
    class Section
    {
    public:
        explicit Section(QByteArrayView body)
            : m_body(body)
        {
        }
        const Entries& entries() const;
        const QString* value(const QString& foldedKey) const;

    private:
        void parse() const;

        QByteArrayView m_body; // the lines after the header, up to the next header
        mutable std::once_flag m_parsed;
        mutable Entries m_entries;
        mutable QHash<QString, qsizetype> m_keyIndex; // folded key -> position in m_entries
    };

    const Section* find(const QString& section) const;

    QByteArray m_data;
    QStringList m_sectionNames;
    std::vector<std::unique_ptr<Section>> m_sections; // parallel to m_sectionNames
    QHash<QString, qsizetype> m_sectionIndex;         // folded name -> position in m_sections
};

/**
 * The parsed content of a settings file. A process-wide cache of the most
 * recently used files is checked against the file's stamp (size, times to the
 * nanosecond, identity) on every call, so a change by anyone is seen by the
 * next call; a file is read and parsed again only when it changed. A missing
 * or unreadable file gives no sections. Safe to call from any thread; the
 * result is shared and never changes.
 */
std::shared_ptr<const ParsedIni> LoadParsedIni(const QString& fileName);

/** Drops the cached content of the file: called after every write of it. */
void ForgetParsedIni(const QString& fileName);
