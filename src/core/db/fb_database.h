#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace Firebird {
class IAttachment;
class ITransaction;
} // namespace Firebird

class TFbStatementOwner;

/**
 * One connection to a Firebird database: a local file opened by the embedded
 * engine, or "server:alias" / "server:path" through a server. Character set
 * ISO8859_1 (the bytes are Windows-1252 text), SQL dialect 1.
 *
 * The connection owns a default transaction (read committed; read-only unless
 * SetReadOnly(false)) that every query runs in. Queries and procedure calls
 * made on the connection are released when it disconnects, so no handle
 * outlives its attachment. Every failure throws DbError with Firebird's text.
 */
class TFbDatabase
{
public:
    TFbDatabase();
    ~TFbDatabase();
    TFbDatabase(const TFbDatabase&) = delete;
    TFbDatabase& operator=(const TFbDatabase&) = delete;

    /** Host name or address of the server; empty for a local file. */
    void SetServer(const QString& server) { m_server = server; }
    const QString& Server() const { return m_server; }
    /** A file path, or an alias on the server ("hv"). */
    void SetDatabaseName(const QString& name) { m_databaseName = name; }
    const QString& DatabaseName() const { return m_databaseName; }
    void SetUserName(const QString& user) { m_userName = user; }
    const QString& UserName() const { return m_userName; }
    void SetPassword(const QString& password) { m_password = password; }
    const QString& Password() const { return m_password; }
    void SetCharset(const QString& charset) { m_charset = charset; }
    const QString& Charset() const { return m_charset; }
    /**
     * Local files are opened by the embedded engine only: without this, a
     * running server holding the file would silently serve it instead.
     */
    void SetEmbedded(bool embedded) { m_embedded = embedded; }
    bool Embedded() const { return m_embedded; }
    void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }

    /** Runs inside Connect, after the attachment exists; a failure there fails the connect. */
    void SetAfterConnect(std::function<void()> handler) { m_afterConnect = std::move(handler); }

    /** What the client library is given: "server:name" or the name alone. */
    QString ConnectString() const;

    void Connect();
    void Disconnect();
    bool Connected() const { return m_attachment != nullptr; }

    /** Creates a new database file (for the fixture generator) and stays connected to it. */
    void CreateDatabase(int pageSize = 4096);

    /** Runs a statement without parameters or result (DDL, inserts of the generator). */
    void ExecuteImmediate(const QString& sql);
    /** Commits the default transaction; the next statement starts a new one. */
    void Commit();

    // For the query and procedure classes of this layer.
    Firebird::IAttachment* attachment() const { return m_attachment; }
    Firebird::ITransaction* transaction();
    void registerStatement(TFbStatementOwner* owner);
    void unregisterStatement(TFbStatementOwner* owner);

private:
    QByteArray buildDpb(bool create, int pageSize) const;
    void releaseStatements();
    void closeCursors();

    QString m_server;
    QString m_databaseName;
    QString m_userName = QStringLiteral("SYSDBA");
    QString m_password;
    QString m_charset = QStringLiteral("ISO8859_1");
    bool m_embedded = false;
    bool m_readOnly = true;
    std::function<void()> m_afterConnect;

    Firebird::IAttachment* m_attachment = nullptr;
    Firebird::ITransaction* m_transaction = nullptr;
    std::vector<TFbStatementOwner*> m_statements;
};

/** Anything holding statement handles of a connection; released before it detaches. */
class TFbStatementOwner
{
public:
    virtual ~TFbStatementOwner() = default;
    /** Frees every handle; the owner can be prepared again after a new connect. */
    virtual void releaseHandles() = 0;
    /** Closes open cursors, which belong to the transaction that is about to end. */
    virtual void closeCursors() = 0;
    /** The connection object goes away: release everything and never touch it again. */
    virtual void connectionDestroyed() = 0;
};
