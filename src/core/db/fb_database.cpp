/*
 * Holds one Firebird attachment, a default transaction that starts on first use, and the statement
 * owners registered on it. Connect and CreateDatabase build a parameter block from the stored
 * settings and attach. transaction() starts the transaction when it is first needed, and Commit
 * ends it after the owners have closed their cursors. Disconnect asks every owner to free its
 * handles, then ends the transaction and detaches. Each call to the owners walks a copy of the
 * list, because an owner may unregister while it is being called.
 */
#include "db/fb_database.h"

#include "app/messages.h"
#include "app/win1252.h"
#include "db/fb_api.h"

#include <algorithm>

using namespace Firebird;

TFbDatabase::TFbDatabase() = default;

// Disconnect frees the statement handles first. Then each owner still registered is told that the
// connection is going away, so its own destructor will not unregister from a freed object.
TFbDatabase::~TFbDatabase()
{
    try {
        Disconnect();
    } catch (...) {
        // A connection that is gone already has nothing left to release.
    }
    // Queries that outlive the connection must not call back into it.
    const std::vector<TFbStatementOwner*> owners = m_statements;
    // Working on a copy keeps the loop valid even if an owner changes m_statements inside the
    // callback.
    for (TFbStatementOwner* owner : owners) {
        owner->connectionDestroyed();
    }
}

QString TFbDatabase::ConnectString() const
{
    // With server "db1" and name "hv" the result is "db1:hv". With no server it is the name alone,
    // such as a local file path.
    return m_server.isEmpty() ? m_databaseName : m_server + QLatin1Char(':') + m_databaseName;
}

QByteArray TFbDatabase::buildDpb(bool create, int pageSize) const
{
    // The block's bytes are copied out before dispose, because the buffer belongs to the builder.
    // User name and password go through the same Windows-1252 conversion as the other texts, and
    // the character set name is passed as Latin-1. The SQL dialect is fixed at 1.
    return fb::guarded(QString(), [&](fb::Status& status) {
        IXpbBuilder* dpb = fb::util()->getXpbBuilder(&status, IXpbBuilder::DPB, nullptr, 0);
        try {
            dpb->insertString(&status, isc_dpb_user_name, encodeWin1252(m_userName).constData());
            dpb->insertString(&status, isc_dpb_password, encodeWin1252(m_password).constData());
            dpb->insertString(&status, isc_dpb_lc_ctype, m_charset.toLatin1().constData());
            dpb->insertInt(&status, isc_dpb_sql_dialect, 1);
            if (m_embedded) {
                dpb->insertString(&status, isc_dpb_config, "Providers=Engine12");
            }
            // Page size and database character set apply only when the file is created. For a
            // plain attach, pageSize is ignored.
            if (create) {
                dpb->insertInt(&status, isc_dpb_page_size, pageSize);
                dpb->insertString(&status, isc_dpb_set_db_charset, m_charset.toLatin1().constData());
            }
            const QByteArray bytes(reinterpret_cast<const char*>(dpb->getBuffer(&status)),
                                   static_cast<qsizetype>(dpb->getBufferLength(&status)));
            dpb->dispose();
            return bytes;
        } catch (...) {
            dpb->dispose();
            throw;
        }
    });
}

void TFbDatabase::Connect()
{
    // Connecting twice does nothing, and the existing attachment and transaction stay as they are.
    if (Connected()) {
        return;
    }
    const QByteArray dpb = buildDpb(false, 0);
    const QByteArray target = encodeWin1252(ConnectString());
    m_attachment = fb::guarded(QString(), [&](fb::Status& status) {
        return fb::provider()->attachDatabase(&status,
                                              target.constData(),
                                              static_cast<unsigned>(dpb.size()),
                                              reinterpret_cast<const unsigned char*>(dpb.constData()));
    });
    // The handler runs after m_attachment is set, so it can already run queries. If it throws, the
    // attachment is disconnected before the error propagates.
    if (m_afterConnect) {
        try {
            m_afterConnect();
        } catch (...) {
            Disconnect();
            throw;
        }
    }
}

void TFbDatabase::CreateDatabase(int pageSize)
{
    // An open attachment is disconnected first, which commits its transaction. No after-connect
    // handler runs for a created database.
    if (Connected()) {
        Disconnect();
    }
    const QByteArray dpb = buildDpb(true, pageSize);
    const QByteArray target = encodeWin1252(ConnectString());
    m_attachment = fb::guarded(QString(), [&](fb::Status& status) {
        return fb::provider()->createDatabase(&status,
                                              target.constData(),
                                              static_cast<unsigned>(dpb.size()),
                                              reinterpret_cast<const unsigned char*>(dpb.constData()));
    });
}

void TFbDatabase::releaseStatements()
{
    // Owners unregister themselves while releasing; work on a copy.
    const std::vector<TFbStatementOwner*> owners = m_statements;
    for (TFbStatementOwner* owner : owners) {
        owner->releaseHandles();
    }
}

void TFbDatabase::closeCursors()
{
    // Works on a copy for the same reason as releaseStatements.
    const std::vector<TFbStatementOwner*> owners = m_statements;
    for (TFbStatementOwner* owner : owners) {
        owner->closeCursors();
    }
}

void TFbDatabase::Disconnect()
{
    if (!Connected()) {
        return;
    }
    // Statement handles are freed while the transaction and the attachment they depend on still
    // exist.
    releaseStatements();
    fb::Status status;
    // Pending work is committed. If the commit fails, a rollback is tried, and if that fails too
    // the handle is only released. In every case m_transaction is cleared, so the next connection
    // starts a fresh transaction.
    if (m_transaction != nullptr) {
        try {
            m_transaction->commit(&status);
        } catch (const FbException&) {
            try {
                m_transaction->rollback(&status);
            } catch (const FbException&) {
                m_transaction->release();
            }
        }
        m_transaction = nullptr;
    }
    try {
        m_attachment->detach(&status);
        m_attachment = nullptr;
    } catch (const FbException&) {
        // A lost connection cannot be detached; dropping our reference frees the handle.
        fb::release(m_attachment);
    }
}

ITransaction* TFbDatabase::transaction()
{
    if (!Connected()) {
        throw DbError(MessageText("msgDbNotConnected"));
    }
    // The transaction starts on first use. Both blocks ask for read committed with record versions
    // and for waiting on lock conflicts, and differ only in read versus write. m_readOnly is read
    // only at this moment, so SetReadOnly affects the next transaction, not one that is already
    // running.
    if (m_transaction == nullptr) {
        const unsigned char tpbRead[] = {
            isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed, isc_tpb_rec_version, isc_tpb_wait};
        const unsigned char tpbWrite[] = {
            isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed, isc_tpb_rec_version, isc_tpb_wait};
        m_transaction = fb::guarded(QString(), [&](fb::Status& status) {
            return m_readOnly ? m_attachment->startTransaction(&status, sizeof tpbRead, tpbRead)
                              : m_attachment->startTransaction(&status, sizeof tpbWrite, tpbWrite);
        });
    }
    return m_transaction;
}

void TFbDatabase::ExecuteImmediate(const QString& sql)
{
    // transaction() throws when there is no connection, so m_attachment is set below. The
    // statement runs in the default transaction with dialect 1 and is not committed here.
    ITransaction* tra = transaction();
    const QByteArray text = encodeWin1252(sql);
    fb::guarded(QString(), [&](fb::Status& status) {
        m_attachment->execute(
            &status, tra, static_cast<unsigned>(text.size()), text.constData(), 1, nullptr, nullptr, nullptr, nullptr);
    });
}

void TFbDatabase::Commit()
{
    // When no transaction has been started, there is nothing to commit.
    if (m_transaction == nullptr) {
        return;
    }
    // Open cursors belong to the transaction: close them before it ends. Prepared statements stay.
    closeCursors();
    fb::guarded(QString(), [&](fb::Status& status) { m_transaction->commit(&status); });
    // This line is reached only after a successful commit. If the commit throws, the transaction
    // stays current.
    m_transaction = nullptr;
}

void TFbDatabase::registerStatement(TFbStatementOwner* owner)
{
    // Registering the same owner twice keeps a single entry, so each owner is called once per
    // pass.
    if (std::find(m_statements.begin(), m_statements.end(), owner) == m_statements.end()) {
        m_statements.push_back(owner);
    }
}

void TFbDatabase::unregisterStatement(TFbStatementOwner* owner)
{
    // Removes every entry for the owner. An owner that was never registered is ignored.
    m_statements.erase(std::remove(m_statements.begin(), m_statements.end(), owner), m_statements.end());
}
