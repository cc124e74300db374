#include "app/single_instance.h"

#include "app/current_user.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalSocket>
#include <QThread>

namespace {

// The running program greets every connection before it reads anything, so a
// command line is only sent to a program that answers. A stopped program's
// socket still accepts connections (the system queues them), and a command
// line queued there would bring its window up long after this start gave up.
const QByteArray kHello = QByteArrayLiteral("portelo");
// Sent once the command line has been read.
const QByteArray kAnswer = QByteArrayLiteral("ok");
// Pause between connection attempts while the running program is not listening yet.
constexpr int kRetryMs = 50;

// Reads exactly expected from socket before deadline; false when it does not come or differs.
bool receive(QLocalSocket& socket, const QByteArray& expected, const QDeadlineTimer& deadline)
{
    while (socket.bytesAvailable() < expected.size()) {
        if (deadline.hasExpired() || !socket.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) {
            return false;
        }
    }
    return socket.read(expected.size()) == expected;
}

} // namespace

SingleInstance::SingleInstance(const QString& serverName, QObject* parent)
    : QObject(parent)
    , m_name(serverName)
{
    // Only this user may hand over to the running program.
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnection);
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::ServerNameFor(const QString& programFolder, const QString& userName)
{
    const QString folder = QDir::cleanPath(QDir(programFolder).absolutePath());
    const QByteArray hash =
        QCryptographicHash::hash((folder + QLatin1Char('\n') + userName).toUtf8(), QCryptographicHash::Sha256)
            .toHex()
            .left(16);
    return QStringLiteral("portelo-") + QString::fromLatin1(hash);
}

QString SingleInstance::ForRunningProgram()
{
    return ServerNameFor(QCoreApplication::applicationDirPath(), CurrentUserName());
}

QString SingleInstance::LockFileName() const
{
    return QDir::temp().filePath(m_name + QStringLiteral(".lock"));
}

SingleInstance::StartResult SingleInstance::Start(const QStringList& arguments)
{
    auto lock = std::make_unique<QLockFile>(LockFileName());
    // Never stale by age: a program may run for weeks. The lock is taken over
    // only when the process that wrote it is gone (QLockFile checks that).
    lock->setStaleLockTime(0);
    if (lock->tryLock(0)) {
        m_lock = std::move(lock);
        // The lock is ours, so a socket of this name is a crashed run's leftover.
        QLocalServer::removeServer(m_name);
        listen();
        return StartResult::First;
    }
    if (lock->error() == QLockFile::LockFailedError) {
        // A live process holds the lock: it is asked, and nothing of it is touched.
        return handOver(arguments) ? StartResult::HandedOver : StartResult::NotAnswering;
    }
    // The lock file cannot be written at all (a temporary folder without
    // rights). Without it nothing tells a live program from a dead one, so
    // no socket is removed; a running program that answers still gets the
    // command line, otherwise this one runs: refusing to start would be worse.
    qWarning("SingleInstance: cannot create the lock file %s", qPrintable(LockFileName()));
    if (handOver(arguments)) {
        return StartResult::HandedOver;
    }
    listen();
    return StartResult::First;
}

void SingleInstance::listen()
{
    if (!m_server.listen(m_name)) {
        // Without the socket this instance cannot be found by the next one,
        // but it runs: refusing to start would be worse.
        qWarning("SingleInstance: cannot listen on %s: %s", qPrintable(m_name), qPrintable(m_server.errorString()));
    }
}

bool SingleInstance::handOver(const QStringList& arguments)
{
    const QDeadlineTimer deadline(kAnswerMs);
    QLocalSocket socket;
    // The running program may hold the lock a moment before it listens.
    for (;;) {
        socket.connectToServer(m_name);
        if (socket.waitForConnected(static_cast<int>(deadline.remainingTime()))) {
            break;
        }
        if (deadline.hasExpired()) {
            return false;
        }
        QThread::msleep(kRetryMs);
    }
    if (!receive(socket, kHello, deadline)) {
        return false;
    }
    QByteArray message;
    QDataStream out(&message, QIODevice::WriteOnly);
    out << arguments;
    socket.write(message);
    if (!socket.waitForBytesWritten(static_cast<int>(deadline.remainingTime()))) {
        return false;
    }
    return receive(socket, kAnswer, deadline);
}

void SingleInstance::acceptConnection()
{
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            QDataStream in(socket);
            in.startTransaction();
            QStringList arguments;
            in >> arguments;
            if (!in.commitTransaction()) {
                return; // the rest is still on its way
            }
            socket->write(kAnswer);
            socket->flush();
            activateWindow();
            emit Activated(arguments);
        });
        socket->write(kHello);
        socket->flush();
    }
}

void SingleInstance::activateWindow()
{
    if (m_window == nullptr) {
        return;
    }
    m_window->setWindowState((m_window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}
