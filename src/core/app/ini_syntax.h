#pragma once

#include <QByteArrayView>
#include <QString>

/**
 * The line syntax of settings files, shared by reading and writing (see
 * TIniFile): "[name]" headers, "key=value" entries, ";" comments. Lines are
 * Windows-1252 bytes.
 */
namespace IniSyntax {

/** Without blanks and tabs at both ends, and nothing else: a value may end in a non-breaking space or a form feed. */
QString trimBlanks(const QString& text);
QByteArrayView trimBlanks(QByteArrayView text);

/** Whether the line is a section header: it starts with "[" after blanks. */
bool isSection(QByteArrayView line);
/** The name of a section header; the last "]" closes it, so a name may hold one. */
QString sectionName(QByteArrayView line);

/**
 * Splits "key=value" at the first "=", both without blanks at their ends;
 * false for lines without "=", headers, comments and an empty key (they hold
 * no entry). The value keeps its quotes.
 */
bool splitEntry(QByteArrayView line, QString& key, QString& value);

/** The value without one pair of enclosing double or single quotes. */
QString unquote(QString value);

/** Line breaks as blanks: a name or value is one line of the file. */
QString singleLine(const QString& text);

} // namespace IniSyntax
