#pragma once

#include "options/option_frame.h"
#include "options/part_properties.h"

#include <QWidget>

#include <memory>

class QListWidgetItem;
class TIniBatch;

namespace Ui {
class TPartPropertiesFrame;
}

/**
 * The page "Kriterien" of a format's options: the part criteria of the parts
 * database with a check box each; the ticked ones are exported as part
 * properties. What is read and written is TPartProperties, which keeps the
 * criteria until Release.
 */
class TPartPropertiesFrame : public QWidget
{
    Q_OBJECT

public:
    TPartPropertiesFrame(const OptionContext& context, QWidget* parent = nullptr);
    ~TPartPropertiesFrame() override;

    /** Reads the criteria from the parts database (DbError when it cannot) and ticks those of KritList. */
    void LoadFromSection(const QString& section);
    void SaveToSection(TIniBatch& batch, const QString& section) const;
    /** Lets go of the criteria; the list is empty afterwards. */
    void Release();

    const TPartProperties& Properties() const { return m_properties; }

private:
    void fillList();
    void setAllChosen(bool chosen);
    void itemChanged(QListWidgetItem* item);

    std::unique_ptr<Ui::TPartPropertiesFrame> m_ui;
    OptionContext m_context;
    TPartProperties m_properties;
};
