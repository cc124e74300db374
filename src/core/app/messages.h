#pragma once

#include <QString>
#include <QVariantList>

/** The text shown when the message file or the key is missing. */
inline constexpr char16_t kNoMessageText[] = u"Keine Meldung vorhanden !!!";

/**
 * The text of a message key from section DE of the message file. The file is
 * read afresh on every call, so an edited file takes effect at once; a missing
 * file or key gives kNoMessageText. Never formats anything.
 */
QString GetMessageText(const QString& messageFile, const QString& key);

/**
 * The message file of the running program: hvPTLStr.ini beside the program
 * (the name matched without regard to case), as TAppMod finds it; empty before
 * the application object exists, so every text is then kNoMessageText. Code far from
 * the application object (table readers, the database layer, the transfer
 * engine) takes its texts from here.
 */
QString InstalledMessageFile();

/** The text of key from the running program's message file, read afresh. */
QString MessageText(const char* key);
/** MessageText with values formatted into its placeholders ("%s", "%d", …; see FormatText). */
QString MessageText(const char* key, const QVariantList& values);
/** MessageText with one text value, the common case of a message with one "%s". */
QString MessageText(const char* key, const QString& value);
