#pragma once

#include <QString>
#include <QVariantList>

/**
 * printf-style formatting for message texts and file-name patterns ("%s",
 * "%d", "%2d", "%-5s", "%.2f", "%x", "%%"), as the message file writes them.
 * The decimal separator of "%f" is always ".". "%d", "%u" and "%x" take any
 * integer, "%f" any number, "%s" text or one character; a boolean is none of
 * them. Extra arguments are ignored; a placeholder without an argument or with
 * an argument of the wrong kind, and a width or precision above 4096, throw
 * AppError, so a broken message text fails loudly instead of showing garbage.
 */
QString FormatText(const QString& format, const QVariantList& args);

/** FormatText with one text value, the common case of a message with one "%s". */
QString FormatText(const QString& format, const QString& value);
