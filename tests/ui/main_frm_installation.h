#pragma once

#include "fixture_db.h"
#include "search/main_frm.h"
#include "test_installation.h"

#include <memory>

// An installed program with its own copy of the parts-database fixture, and
// the main window over it.
struct Installation : TestInstallation
{
    /** Changes the parts database behind the program's back: the module lets go of it and connects again. */
    bool changeDatabase(const QString& sql)
    {
        execute(sql);
        return connect();
    }

    std::unique_ptr<TMainFrm> window()
    {
        auto frm = std::make_unique<TMainFrm>(*app, *data, ui);
        frm->show();
        return frm;
    }
};
