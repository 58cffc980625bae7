/*
 * A small search bar placed over the grid: a label, a text field, a "Suivant" button, a status
 * label and a close button. Enter or "Suivant" calls FindBar::findNext(), which asks
 * DataGrid::findNext() for the next matching row and shows a "not found" message when there is
 * none. Escape or the close button hides the bar and gives focus back to the grid.
 * DataGrid::openFindBar() places the bar at the top right under the column titles, selects the
 * field's text and focuses the field.
 */
#include "ui/grid/find_bar.h"

#include "ui/grid/data_grid.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace ordilux::grid {

// The grid is the bar's parent, so the bar is placed in grid coordinates and drawn over the cells.
// It starts hidden.
FindBar::FindBar(DataGrid *grid) : QFrame(grid), m_grid(grid)
{
    setObjectName(QStringLiteral("findBar"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(6, 3, 3, 3);
    row->addWidget(new QLabel(QStringLiteral("Rechercher :"), this));
    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("findText"));
    m_field->setMinimumWidth(160);
    row->addWidget(m_field);
    auto *next = new QToolButton(this);
    next->setObjectName(QStringLiteral("findNext"));
    next->setText(QStringLiteral("Suivant"));
    row->addWidget(next);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("findStatus"));
    row->addWidget(m_status);
    auto *close = new QToolButton(this);
    close->setText(QStringLiteral("×"));
    close->setToolTip(QStringLiteral("Fermer"));
    close->setAutoRaise(true);
    row->addWidget(close);
    connect(m_field, &QLineEdit::returnPressed, this, &FindBar::findNext);
    connect(next, &QToolButton::clicked, this, &FindBar::findNext);
    connect(close, &QToolButton::clicked, this, [this] {
        hide();
        m_grid->setFocus();
    });
    hide();
}

void FindBar::findNext()
{
    const QString text = m_field->text();
    // An empty field clears the status and runs no search.
    if (text.isEmpty()) {
        m_status->clear();
        return;
    }
    m_status->setText(m_grid->findNext(text) ? QString()
                                             : QStringLiteral("Aucune ligne ne contient « %1 ».").arg(text));
    // The bar is resized because the status text may have appeared or gone away.
    adjustSize();
}

void FindBar::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        hide();
        m_grid->setFocus();
        return;
    }
    QFrame::keyPressEvent(event);
}

// The search wraps round, starting at the row after the current one: start + step modulo rows.
// Example: 5 rows with current row 3 checks rows 4, 0, 1, 2 and then 3, the current row last. With
// no current row, start is -1 and the search begins at row 0. Matching is case-insensitive against
// the proxy's shown text, in the order shown.
bool DataGrid::findNext(const QString &text)
{
    const int rows = m_proxy->rowCount();
    if (rows == 0 || text.isEmpty())
        return false;
    const GridColumns &table = m_model->columns();
    const int start = currentIndex().isValid() ? currentIndex().row() : -1;
    for (int step = 1; step <= rows; ++step) {
        const int row = (start + step) % rows;
        for (int c = 0; c < int(table.size()); ++c) {
            // Hidden columns and columns without a field (the row number, blanks) are skipped.
            if (table[size_t(c)].hidden || m_model->fieldOf(c) < 0)
                continue;
            if (m_proxy->index(row, c).data().toString().contains(text, Qt::CaseInsensitive)) {
                selectShownRow(row);
                return true;
            }
        }
    }
    return false;
}

void DataGrid::openFindBar()
{
    m_findBar->adjustSize();
    // The right edge sits 4 pixels inside the grid, clamped to 0 on a narrow grid, and the top
    // sits 2 pixels under the title strip.
    m_findBar->move(qMax(0, width() - m_findBar->width() - 4), horizontalHeader()->height() + 2);
    m_findBar->show();
    m_findBar->raise();
    m_findBar->field()->selectAll();
    m_findBar->field()->setFocus();
}

} // namespace ordilux::grid
