#pragma once

#include "app/app_mod.h"
#include "app/ini_file.h"
#include "fixture_db.h"
#include "options/option_frame.h"
#include "test_installation.h"

#include <functional>
#include <memory>

/**
 * An installation for the option pages' tests: its own fixture copy (the
 * criteria page reads the parts database) and the context the pages get.
 */
class OptionPageInstallation : public TestInstallation
{
public:
    using TestInstallation::TestInstallation;

    /** Connects the database and makes the pages' context. */
    bool open()
    {
        if (!connect()) {
            return false;
        }
        context = std::make_unique<OptionContext>(OptionContext{*app, *data, ui});
        return true;
    }

    QString settingsFile() const { return app->SettingsFile(); }
    /** A key as the settings file holds it now; "<fehlt>" when it is missing. */
    QString stored(const QString& section, const char* key) const
    {
        return TIniFile(settingsFile()).ReadString(section, QLatin1String(key), QStringLiteral("<fehlt>"));
    }
    /** Runs save on a batch of the settings file and commits it, as the dialog's Ok does. */
    void commit(const std::function<void(TIniBatch&)>& save) const
    {
        TIniBatch batch(settingsFile());
        save(batch);
        batch.Commit();
    }
    QString defaultExportFolder(const QString& section) const
    {
        return app->DataFolder() + QStringLiteral("Export/") + section + QLatin1Char('/');
    }

    std::unique_ptr<OptionContext> context;
};

/**
 * For initTestCase: skips the test when the fixture generator is not built,
 * else opens an installation into member (a std::unique_ptr<OptionPageInstallation>).
 */
#define OPEN_OPTION_PAGE_INSTALLATION(member)                                                                          \
    do {                                                                                                               \
        SKIP_WITHOUT_FIXTURE_GENERATOR();                                                                              \
        member = std::make_unique<OptionPageInstallation>();                                                           \
        QVERIFY(member->open());                                                                                       \
    } while (false)
