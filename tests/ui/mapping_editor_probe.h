#pragma once

#include "options/part_ref_edit_dlg.h"
#include "options/part_ref_editor.h"

#include <QApplication>
#include <QTimer>

#include <functional>

/** What the mapping editor showed: the mapping file it was opened with and its caption. */
struct EditorShown
{
    QString mappingFile; ///< empty when no editor showed
    QString title;
};

/**
 * Runs click, which should open the category mapping editor modally, closes
 * the editor as soon as it shows and tells what it showed.
 */
inline EditorShown mappingEditorOpenedBy(const std::function<void()>& click)
{
    EditorShown shown;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &poll, [&shown] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* editor = qobject_cast<TPartRefEditDlg*>(w); editor != nullptr && editor->isVisible()) {
                shown = {editor->Editor().MappingFile(), editor->windowTitle()};
                editor->reject();
            }
        }
    });
    poll.start(10);
    click();
    poll.stop();
    return shown;
}
