#pragma once

#include <QHash>
#include <QWidget>

class QTableView;

/**
 * The summary row under a grid: a text per column, drawn under that column
 * and following its width, position and the horizontal scrolling. Qt's views
 * have no footer of their own.
 */
class TGridFooter : public QWidget
{
    Q_OBJECT

public:
    explicit TGridFooter(QTableView* view, QWidget* parent = nullptr);

    /** The text under a model column; an empty text removes it. */
    void SetText(int column, const QString& text);
    QString Text(int column) const { return m_texts.value(column); }
    void Clear();
    /** Where the text of a column is drawn, in the footer's coordinates; empty while the column is hidden. */
    QRect CellRect(int column) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTableView* m_view;
    QHash<int, QString> m_texts;
};
