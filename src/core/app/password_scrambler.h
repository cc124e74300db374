#pragma once

#include <QByteArray>
#include <QString>

// Passwords in the settings file (FTP and proxy) are scrambled with a Vigenère
// cipher over their Windows-1252 bytes: byte i + key[i mod 9], modulo 256. It
// keeps them from a glance at the file, nothing more; anybody with the program
// can read them back.
//
// Why some values are stored as "~" plus hex: the settings file cannot hold a
// zero byte, CR or LF, it trims blanks and tabs at both ends of a value and it
// strips one pair of enclosing quotes (' or ") on reading. A scrambled form
// that would be changed that way — or that starts with "~" itself — is stored
// as "~" followed by its bytes in upper-case hex, so every password of any
// bytes comes back intact. This is unambiguous: a plain scrambled form starts
// with "~" (7E) only when the first password character is a control character
// (7E minus a lowercase key byte lies in 04..1D), and those forms are always
// written as hex.

/** The built-in key: nine lowercase ASCII letters. */
QByteArray DefaultScrambleKey();

/** Whether key is exactly nine lowercase ASCII letters, the only keys in use. */
bool IsValidScrambleKey(const QByteArray& key);

/**
 * The form of password to store in the settings file. A key that is not
 * valid (IsValidScrambleKey) is replaced by the default key. The empty
 * password stays empty.
 */
QString ScramblePassword(const QString& password, const QByteArray& key = DefaultScrambleKey());

/** The password of a stored form written by ScramblePassword with the same key. */
QString UnscramblePassword(const QString& scrambled, const QByteArray& key = DefaultScrambleKey());
