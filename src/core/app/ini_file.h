#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

/**
 * A settings file with the semantics of the Windows profile functions, which is
 * what the existing settings files were written for:
 * - section and key names are compared without regard to case, without
 *   blanks and tabs at their ends;
 * - a value is read without blanks and tabs at its ends (other white space,
 *   such as a non-breaking space, stays), without one pair of enclosing
 *   quotes, and at most 2047 characters long;
 * - lines starting with ";" are comments and hold no entry;
 * - integers are decimal, or hexadecimal after "0x"/"0X"; booleans are stored
 *   as "1"/"0" and read as "any integer but 0"; a missing or unreadable value
 *   gives the caller's default;
 * - every access sees the file as it is now, so a value written anywhere is
 *   seen by the next read; the parsed content is kept (see ini_cache.h) and
 *   used again only while the file's size, times and identity are unchanged;
 * - a write keeps every other line of the file as it was; a line break in a
 *   written section name, key or value becomes a blank.
 * The file is Windows-1252 text; a UTF-8 byte-order mark at its start is
 * skipped on reading and kept by writes. A missing file reads as all defaults and is
 * created by the first write; a write that fails throws AppError with
 * "In <file> kann nicht geschrieben werden". So does a write to a file that
 * exists but cannot be read, which is left as it is.
 */
class TIniFile
{
public:
    static constexpr int MaxValueLength = 2047;

    explicit TIniFile(QString fileName);

    const QString& FileName() const { return m_fileName; }

    QString ReadString(const QString& section, const QString& key, const QString& defaultValue) const;
    int ReadInteger(const QString& section, const QString& key, int defaultValue) const;
    bool ReadBool(const QString& section, const QString& key, bool defaultValue) const;

    void WriteString(const QString& section, const QString& key, const QString& value);
    void WriteInteger(const QString& section, const QString& key, int value);
    void WriteBool(const QString& section, const QString& key, bool value);

    /** The key names of a section, in file order (first of duplicates only). */
    QStringList ReadSection(const QString& section) const;
    /** The section names in file order. */
    QStringList ReadSections() const;
    /** Key and value of every entry of a section, in file order, read as ReadString reads them. */
    QList<QPair<QString, QString>> ReadSectionValues(const QString& section) const;

    bool SectionExists(const QString& section) const;
    bool ValueExists(const QString& section, const QString& key) const;

    void DeleteKey(const QString& section, const QString& key);
    void EraseSection(const QString& section);

    /** Parses an integer the way ReadInteger does; false when the text is none. */
    static bool ParseInteger(const QString& text, int& value);

private:
    QString m_fileName;
};

/**
 * Writes to a settings file gathered in memory and put in place together:
 * Commit applies them in the order given (a later write of a key wins) to
 * the file as it is then, with TIniFile's rules for each write, and replaces
 * the file once, atomically. A failure throws AppError and leaves the file
 * exactly as it was; the writes stay pending then, so Commit can be tried
 * again. Reads are not affected before Commit.
 *
 * Files that belong to the same settings (the free texts of a format page)
 * can ride along with ReplaceFile: Commit writes each of them to a temporary
 * file beside it first, then replaces the settings file, then puts the
 * temporaries in place. A file that cannot be written thus leaves the
 * settings file and every other file untouched; only a failure to rename a
 * finished temporary (after the settings are written) leaves the files that
 * come after it unchanged. Either way AppError names the file, and
 * everything stays pending for another try.
 */
class TIniBatch
{
public:
    explicit TIniBatch(QString fileName);

    const QString& FileName() const { return m_fileName; }

    void WriteString(const QString& section, const QString& key, const QString& value);
    void WriteInteger(const QString& section, const QString& key, int value);
    void WriteBool(const QString& section, const QString& key, bool value);
    void DeleteKey(const QString& section, const QString& key);
    /** Replaces fileName by content on Commit; a later call for the same file wins. */
    void ReplaceFile(const QString& fileName, const QByteArray& content);

    bool IsEmpty() const { return m_edits.isEmpty() && m_files.isEmpty(); }
    void Commit();

private:
    struct Edit
    {
        QString section;
        QString key;
        QString value;
        bool remove = false;
    };

    struct FileReplacement
    {
        QString fileName;
        QByteArray content;
    };

    QString m_fileName;
    QList<Edit> m_edits;
    QList<FileReplacement> m_files;
};
