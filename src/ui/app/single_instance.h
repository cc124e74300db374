#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <memory>

/**
 * At most one running program per user and installation. The first process
 * takes a lock file for its whole life and listens on a local socket; a later
 * one finds the lock held, connects, hands over its command line and is told
 * to end. The running one brings its main window to the front and ignores the
 * command line.
 *
 * The lock decides, not the socket: a live program's lock and socket are
 * never removed by another start, also when it does not answer (busy, or
 * stopped). Only a lock whose owner process is gone (a crash) is taken over,
 * and the socket it left behind removed then.
 */
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    enum class StartResult
    {
        /** No other instance runs: this one holds the lock and listens. */
        First,
        /** The running instance took the command line: this process ends. */
        HandedOver,
        /** Another instance holds the lock but did not answer in time: this process ends without touching it. */
        NotAnswering,
    };

    /** How long a second start waits for the running one to take its command line. */
    static constexpr int kAnswerMs = 5000;

    /** serverName: the socket's name, the same for every start that must find this one (ServerNameFor). */
    explicit SingleInstance(const QString& serverName, QObject* parent = nullptr);
    ~SingleInstance() override;

    /**
     * The socket name of an installation for a user: one per program folder
     * and user, so two installations, and two users of one machine, each run
     * their own program.
     */
    static QString ServerNameFor(const QString& programFolder, const QString& userName);
    /** The socket name of the running program: its folder and the logged-in user. */
    static QString ForRunningProgram();

    /**
     * Decides whether this is the first instance (it then holds the lock and
     * listens) or whether another one runs (the command line was handed over,
     * or the other one did not answer within kAnswerMs).
     */
    StartResult Start(const QStringList& arguments);

    /** The window brought to the front when another start hands over. */
    void SetActivationWindow(QWidget* window) { m_window = window; }

    /** The lock file held by the first instance for its whole life. */
    QString LockFileName() const;

signals:
    /** Another start handed over its command line (after the window came to the front). */
    void Activated(const QStringList& arguments);

private:
    bool handOver(const QStringList& arguments);
    void listen();
    void acceptConnection();
    void activateWindow();

    QString m_name;
    // Declared before the server so the socket is closed before the lock is released.
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer m_server;
    QPointer<QWidget> m_window;
};
