#pragma once

#include <QList>
#include <QString>
#include <QWidget>

struct Criterion;
class TAppMod;
class TDataMod;
class TIniBatch;
class UserInteraction;

/**
 * What an option page works with: the program (settings file, folders,
 * messages), the parts database, the user; and, where the settings dialog has
 * read them already, the part criteria (else a page reads them itself).
 */
struct OptionContext
{
    const TAppMod& app;
    TDataMod& data;
    UserInteraction& ui;
    const QList<Criterion>* criteria = nullptr;
};

/**
 * The page of one export format in the settings dialog. The dialog calls
 * LoadOptions once when it opens, SaveOptions on Ok and ReleaseOptions when
 * it closes. What a page loads and saves is decided by core functions over
 * the settings file; the page only shows it.
 *
 * LoadOptions throws AppError when a support file the page needs is missing
 * or damaged: the dialog then disables this page alone and shows why.
 * SaveOptions puts every key into the batch that the dialog writes at once.
 */
class TOptionFrame : public QWidget
{
    Q_OBJECT

public:
    TOptionFrame(const OptionContext& context, int formatNumber, QWidget* parent = nullptr);

    /** The format number, which is also the page index in the settings dialog. */
    int Tag() const { return m_tag; }
    /** The format section the page was loaded with. */
    const QString& Section() const { return m_section; }

    virtual void LoadOptions(const QString& section) = 0;
    virtual void SaveOptions(TIniBatch& batch) = 0;
    virtual void ReleaseOptions() {}

protected:
    /**
     * "Kategorien": opens the editor of the page's part-code to category
     * mapping (mappingFile "partref.txt", categoryFile "category.dat" of the
     * format support folder). A file that cannot be opened is shown as an
     * error; the settings dialog stays open.
     */
    void EditMapping(const QString& mappingFile, const QString& categoryFile);

    const OptionContext& Context() const { return m_context; }
    void SetSection(const QString& section) { m_section = section; }

private:
    OptionContext m_context;
    int m_tag;
    QString m_section;
};
