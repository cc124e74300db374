#pragma once

/**
 * Ends the message loop when the program is asked to stop by a signal:
 * SIGTERM (logout, service managers, kill), SIGINT and SIGHUP. The loop ends
 * as on a normal end, so the database connections are closed properly, and
 * windows that keep their layout store it on QCoreApplication::aboutToQuit.
 * Nothing is asked: a stop signal is no time for questions.
 *
 * The signals are blocked in every thread and taken by one thread of ours
 * that waits for them: the embedded database engine runs threads of its own
 * and puts handlers of its own on these signals, and a signal that lands in
 * one of its threads or handlers leaves the engine unable to close the
 * database. BlockStopSignals must therefore run first thing in main, before
 * any thread exists (threads take over the blocking from their creator).
 * Elsewhere than on POSIX systems both do nothing.
 */
void BlockStopSignals();

/** Starts the thread that waits for the blocked signals and ends the message loop when one comes. */
void WatchStopSignals();
