#pragma once

#include <QString>

/** The text shown when the message file or the key is missing. */
inline constexpr char16_t kNoMessageText[] = u"Keine Meldung vorhanden !!!";

/**
 * The text of a message key from section DE of the message file. The file is
 * read afresh on every call, so an edited file takes effect at once; a missing
 * file or key gives kNoMessageText. Never formats anything.
 */
QString GetMessageText(const QString& messageFile, const QString& key);
