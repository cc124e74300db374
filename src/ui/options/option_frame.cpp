/*
 * Holds what every format page shares: the context, the format number as tag and the loaded
 * section. It also opens a page's part-code to category mapping editor.
 */
#include "options/option_frame.h"

#include "app/app_error.h"
#include "app/app_mod.h"
#include "app/user_interaction.h"
#include "options/format_registry.h"
#include "options/format_table.h"
#include "options/part_ref_edit_dlg.h"

TOptionFrame::TOptionFrame(const OptionContext& context, int formatNumber, QWidget* parent)
    : QWidget(parent)
    , m_context(context)
    , m_tag(formatNumber)
{
}

// An AppError from the editor is shown and goes no further. A format without its own mapping texts
// names the marketplace by its section's caption key, or by the section name when that key is
// empty.
void TOptionFrame::EditMapping(const QString& mappingFile, const QString& categoryFile)
{
    try {
        // The eBay texts are the window's own; another marketplace lends it its caption (or its section's name).
        QString marketplace;
        if (!FormatTraitsOf(m_tag).ownMappingTexts) {
            marketplace = readFormatKey(m_context.app.SettingsFile(), m_section, FormatKeys::Caption);
            if (marketplace.isEmpty()) {
                marketplace = m_section;
            }
        }
        EditPartRefMapping(m_context, mappingFile, categoryFile, this, marketplace);
    } catch (const AppError& e) {
        m_context.ui.ShowErrorMessage(e.message());
    }
}
