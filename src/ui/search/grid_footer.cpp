/*
 * Paints a strip under a table view with a text under selected columns, each aligned to its header
 * section and clipped to the viewport. Texts are kept by logical column index; setting an empty
 * text removes the entry. Resizing, moving and geometry changes of the header and horizontal
 * scrolling all trigger a repaint, so the texts follow the columns.
 */
#include "search/grid_footer.h"

#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QTableView>

#include <algorithm>

TGridFooter::TGridFooter(QTableView* view, QWidget* parent)
    : QWidget(parent)
    , m_view(view)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    QHeaderView* header = view->horizontalHeader();
    connect(header, &QHeaderView::sectionResized, this, [this] { update(); });
    connect(header, &QHeaderView::sectionMoved, this, [this] { update(); });
    connect(header, &QHeaderView::geometriesChanged, this, [this] { update(); });
    connect(view->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { update(); });
}

void TGridFooter::SetText(int column, const QString& text)
{
    if (text.isEmpty()) {
        m_texts.remove(column);
    } else {
        m_texts.insert(column, text);
    }
    update();
}

void TGridFooter::Clear()
{
    m_texts.clear();
    update();
}

QRect TGridFooter::CellRect(int column) const
{
    const QHeaderView* header = m_view->horizontalHeader();
    // Hidden or out-of-range columns give an empty rect, which paintEvent skips.
    if (column < 0 || column >= header->count() || header->isSectionHidden(column)) {
        return {};
    }
    // The cells start where the view's viewport starts (after the row indicator).
    const int origin = mapFromGlobal(m_view->viewport()->mapToGlobal(QPoint(0, 0))).x();
    // sectionViewportPosition already accounts for moved sections and scrolling, so a logical
    // index lands where the user sees that column; it can be negative when scrolled off.
    return {origin + header->sectionViewportPosition(column), 0, header->sectionSize(column), height()};
}

QSize TGridFooter::sizeHint() const
{
    // At least 21 px, or the font height plus 6 for larger fonts; width 0 leaves the width to the
    // layout.
    return {0, std::max(21, fontMetrics().height() + 6)};
}

void TGridFooter::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    painter.setPen(palette().mid().color());
    painter.drawLine(rect().topLeft(), rect().topRight());

    const QWidget* viewport = m_view->viewport();
    const int origin = mapFromGlobal(viewport->mapToGlobal(QPoint(0, 0))).x();
    // Keeps texts of columns scrolled partly out of view from drawing into the area left of the
    // viewport.
    painter.setClipRect(QRect(origin, 0, viewport->width(), height()));
    painter.setPen(palette().windowText().color());
    for (auto it = m_texts.cbegin(); it != m_texts.cend(); ++it) {
        const QRect cell = CellRect(it.key());
        if (cell.isEmpty()) {
            continue;
        }
        // 3 px side padding and 1 px below the separator line; the text is elided at the right to
        // the padded width.
        const QRect textRect = cell.adjusted(3, 1, -3, 0);
        painter.drawText(textRect,
                         Qt::AlignLeft | Qt::AlignVCenter,
                         fontMetrics().elidedText(it.value(), Qt::ElideRight, textRect.width()));
    }
}
