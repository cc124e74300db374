#pragma once

#include <QString>

class DbError;
class TAppMod;
class TFbDatabase;

/** The kinds of failure when a database is opened that the user is told about in plain German. */
enum class DbFailure
{
    Other,
    FileMissing,
    FileCut,
    FileDamaged,
    FileOtherVersion,
    FileInUse,
    ServerUnreachable,
    LoginRefused,
};

/** The kind of a failed attachment, by the codes of Firebird's status vector (not its English text). */
DbFailure ClassifyDbFailure(const DbError& error);

/** The message key of the German sentence for failure; its one "%s" names the file, or the server for server failures.
 */
QString DbFailureMessageKey(DbFailure failure);

/** True when the sentence of failure names the server rather than the database file. */
bool NamesServer(DbFailure failure);

/**
 * What the user reads when db could not be opened: the German sentence of
 * the failure naming the file or the server as db was given them, then
 * Firebird's own text as detail (msgDbErrorDetail).
 */
QString DescribeConnectFailure(const TAppMod& app, const TFbDatabase& db, const DbError& error);
