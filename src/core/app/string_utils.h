#pragma once

#include <QString>
#include <QStringList>

// Small text functions used everywhere. Text is single-byte Windows-1252 text
// held in QString; positions count characters, token indexes count from 0, and
// a separator is one character. A text with k separators has k + 1 tokens; the
// empty text has none. A negative token index names no token.

int TokenCount(const QString& text, QChar sep);
/** The token at index; empty when the text has fewer tokens. */
QString GetToken(const QString& text, QChar sep, int index);
/** GetToken trimmed; -1 when empty. A token that is no integer throws AppError. */
int GetTokenInt(const QString& text, QChar sep, int index);
/**
 * Replaces the token at index by token. When the text has fewer tokens, the
 * missing separators are appended first, so "" with index 2 gives ";;X".
 * A negative index leaves the text unchanged.
 */
void SetToken(QString& text, const QString& token, QChar sep, int index);
QString JoinList(const QStringList& items, QChar sep);

/** text preceded by fill up to width characters; a longer text is never cut. */
QString PadLeft(const QString& text, int width, QChar fill);
QString RepeatChar(int count, QChar c);
QString ReplaceChar(const QString& text, QChar oldChar, QChar newChar);
/** True for the empty text and for a text of blanks only. */
bool IsBlank(const QString& text);
/** Appends "\" unless the text already ends in one; a blank text always gets one. */
QString AddBackslash(const QString& text);
/** AddBackslash with "/". */
QString AddSlash(const QString& text);
/** Whether the text holds one of the ASCII digits 0 to 9. */
bool HasDigit(const QString& text);
/**
 * Re-cases the blank-separated words of a title: a word longer than minLength
 * that holds no digit keeps its first character and has the rest lower-cased;
 * shorter words (VW, ABS) and words with digits (3B0) stay as they are.
 */
QString CapitalizeWords(const QString& text, int minLength);
/** A placeholder name: punctuation and blanks dropped, German letters transliterated. */
QString MakeVarName(const QString& text);
/**
 * An amount with exactly two decimals and a point, whatever the locale. The
 * value is first taken with 12 significant digits, which removes the binary
 * noise of doubles (1.005 is stored as 1.00499999…), and then rounded half
 * away from zero: 1.005 gives 1.01. Values of 10^10 and more get as many
 * significant digits as their cents need (at most 15, what a double holds);
 * they are never written in exponent notation. A zero result carries no
 * minus sign; not-a-number and the infinities give NAN, INF and -INF.
 */
QString FormatAmount(double value);

bool IniReadBool(const QString& fileName, const QString& section, const QString& key, bool defaultValue);
void IniWriteBool(const QString& fileName, const QString& section, const QString& key, bool value);
