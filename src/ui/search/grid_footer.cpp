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

QSize TGridFooter::sizeHint() const
{
    return {0, std::max(21, fontMetrics().height() + 6)};
}

void TGridFooter::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    painter.setPen(palette().mid().color());
    painter.drawLine(rect().topLeft(), rect().topRight());

    const QHeaderView* header = m_view->horizontalHeader();
    // The cells start where the view's viewport starts (after the row indicator).
    const QWidget* viewport = m_view->viewport();
    const int origin = mapFromGlobal(viewport->mapToGlobal(QPoint(0, 0))).x();
    const int right = origin + viewport->width();
    painter.setClipRect(QRect(origin, 0, right - origin, height()));
    painter.setPen(palette().windowText().color());
    for (auto it = m_texts.cbegin(); it != m_texts.cend(); ++it) {
        const int column = it.key();
        if (column < 0 || column >= header->count() || header->isSectionHidden(column)) {
            continue;
        }
        const QRect cell(origin + header->sectionViewportPosition(column), 0, header->sectionSize(column), height());
        const QRect textRect = cell.adjusted(3, 1, -3, 0);
        painter.drawText(textRect,
                         Qt::AlignLeft | Qt::AlignVCenter,
                         fontMetrics().elidedText(it.value(), Qt::ElideRight, textRect.width()));
    }
}
