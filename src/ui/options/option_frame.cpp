#include "options/option_frame.h"

#include "app/app_error.h"
#include "app/user_interaction.h"
#include "options/part_ref_edit_dlg.h"

TOptionFrame::TOptionFrame(const OptionContext& context, int formatNumber, QWidget* parent)
    : QWidget(parent)
    , m_context(context)
    , m_tag(formatNumber)
{
}

void TOptionFrame::EditMapping(const QString& mappingFile, const QString& categoryFile)
{
    try {
        EditPartRefMapping(m_context, mappingFile, categoryFile, this);
    } catch (const AppError& e) {
        m_context.ui.ShowErrorMessage(e.message());
    }
}
