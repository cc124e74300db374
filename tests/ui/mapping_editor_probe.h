#pragma once

#include "options/part_ref_edit_dlg.h"
#include "options/part_ref_editor.h"

#include <QApplication>
#include <QTimer>

#include <functional>

/**
 * Runs click, which should open the category mapping editor modally, closes
 * the editor as soon as it shows and returns the mapping file it was opened
 * with (empty when no editor showed).
 */
inline QString mappingFileOfEditorOpenedBy(const std::function<void()>& click)
{
    QString mappingShown;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &poll, [&mappingShown] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* editor = qobject_cast<TPartRefEditDlg*>(w); editor != nullptr && editor->isVisible()) {
                mappingShown = editor->Editor().MappingFile();
                editor->reject();
            }
        }
    });
    poll.start(10);
    click();
    poll.stop();
    return mappingShown;
}
