#pragma once

#include <QFile>
#include <QString>
#include <QStringList>

/**
 * Parts databases made by the fixture generator for tests: each variant and
 * size is generated once per test process (in a temporary folder that lives
 * as long as the process) and copied into each test's own folder, because the
 * embedded engine lets only one attachment hold a file.
 */
class FixtureDb
{
public:
    /** The folder holding hv.fdb, hv_img.fdb and Bilder/ of that fixture; generated on first use. */
    static QString make(const QString& variant, int parts = 300, bool awkward = false);
    /** Copies a made fixture's files into target (created when missing). */
    static void copyTo(const QString& fixtureFolder, const QString& target);
    /** The generator program beside the test executables. */
    static QString generatorPath();

    /**
     * An installation in the program folder prog of the tree installed beside
     * the test executables (support files, message file, writable settings)
     * plus the programs named in programs, with a client-library file so the
     * database is a local file, and a copy of the current fixture in db that
     * the settings point at.
     */
    static void installProgram(const QString& prog, const QString& db, const QStringList& programs = {});
};

/** Skips the calling test function (QtTest) when the fixture generator is not built: no fixture can be made then. */
#define SKIP_WITHOUT_FIXTURE_GENERATOR()                                                                               \
    do {                                                                                                               \
        if (!QFile::exists(FixtureDb::generatorPath())) {                                                              \
            QSKIP("the fixture generator is not built");                                                               \
        }                                                                                                              \
    } while (false)
