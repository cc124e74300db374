#pragma once

#include <QString>
#include <QStringList>

// Small text functions used everywhere. Text is single-byte Windows-1252 text
// held in QString; positions count characters, token indexes count from 0, and
// a separator is one character. A text with k separators has k + 1 tokens; the
// empty text has none.

int TokenCount(const QString& text, QChar sep);
QString GetToken(const QString& text, QChar sep, int index);
/** GetToken trimmed; -1 when empty. A token that is no integer throws AppError. */
int GetTokenInt(const QString& text, QChar sep, int index);
void SetToken(QString& text, const QString& token, QChar sep, int index);
QString JoinList(const QStringList& items, QChar sep);

QString PadLeft(const QString& text, int width, QChar fill);
QString RepeatChar(int count, QChar c);
QString ReplaceChar(const QString& text, QChar oldChar, QChar newChar);
bool IsBlank(const QString& text);
QString AddBackslash(const QString& text);
QString AddSlash(const QString& text);
bool HasDigit(const QString& text);
QString CapitalizeWords(const QString& text, int minLength);
QString MakeVarName(const QString& text);
QString FormatAmount(double value);

bool IniReadBool(const QString& fileName, const QString& section, const QString& key, bool defaultValue);
void IniWriteBool(const QString& fileName, const QString& section, const QString& key, bool value);
