#include "app/single_instance.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QLocalSocket>
#include <QLockFile>

namespace {

constexpr int kConnectMs = 1000;
constexpr int kAnswerMs = 3000;
const QByteArray kAnswer = QByteArrayLiteral("ok");

QString currentUserName()
{
    QString user = qEnvironmentVariable("USER");
    if (user.isEmpty()) {
        user = qEnvironmentVariable("USERNAME");
    }
    return user;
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
    return ServerNameFor(QCoreApplication::applicationDirPath(), currentUserName());
}

bool SingleInstance::Start(const QStringList& arguments)
{
    // Two starts at the same moment must not both find nobody and both
    // listen: the check and the listen happen under one lock file. A lock
    // left by a crashed process is taken over (QLockFile checks its owner).
    QLockFile lock(QDir::temp().filePath(m_name + QStringLiteral(".lock")));
    lock.setStaleLockTime(0);
    if (!lock.tryLock(kConnectMs + kAnswerMs)) {
        // Another start holds the lock unusually long: go on without it.
    }

    if (handOver(arguments)) {
        return false;
    }
    // Nobody answers: a socket left by a crashed process is removed first.
    QLocalServer::removeServer(m_name);
    if (!m_server.listen(m_name)) {
        // Without the socket this instance cannot be found by the next one,
        // but it runs: refusing to start would be worse.
        qWarning("SingleInstance: cannot listen on %s: %s", qPrintable(m_name), qPrintable(m_server.errorString()));
    }
    return true;
}

bool SingleInstance::handOver(const QStringList& arguments)
{
    QLocalSocket socket;
    socket.connectToServer(m_name);
    if (!socket.waitForConnected(kConnectMs)) {
        return false;
    }
    QByteArray message;
    QDataStream out(&message, QIODevice::WriteOnly);
    out << arguments;
    socket.write(message);
    if (!socket.waitForBytesWritten(kAnswerMs)) {
        return false;
    }
    // The running program answers once it has read the command line; a
    // process that accepts but never answers is hung, and a start that
    // gave up on it would leave the user with nothing: so wait for the answer.
    while (socket.bytesAvailable() < kAnswer.size()) {
        if (!socket.waitForReadyRead(kAnswerMs)) {
            return false;
        }
    }
    return socket.read(kAnswer.size()) == kAnswer;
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
