/*
 * Builds the monthly page as one row: the day and batch tiles above the report button on the left,
 * and the monthly charts on the right. It then names and selects the charts' sub-page tabs. A
 * click on the button is forwarded as monthlyReportRequested, and fixFirstShowHeights passes
 * straight to the charts.
 */
#include "analytics/monthly_page.h"

#include "analytics/day_and_batch_tiles.h"
#include "analytics/monthly_charts.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace ordilux {

MonthlyPage::MonthlyPage(Connection *connection, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("NxPageSheet61"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    auto *left = new QVBoxLayout;
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(4);
    m_tiles = new DayAndBatchTiles(this);
    left->addWidget(m_tiles, 1);
    m_reportButton = new QPushButton(QStringLiteral("Rapport d'activité du mois…"), this);
    m_reportButton->setObjectName(QStringLiteral("monthlyReportButton"));
    m_reportButton->setToolTip(QStringLiteral("Le mois sur papier ou en PDF, graphiques compris"));
    m_reportButton->setCursor(Qt::PointingHandCursor);
    left->addWidget(m_reportButton);
    row->addLayout(left);
    // A signal-to-signal connection, so the click re-emits monthlyReportRequested with no slot in
    // between.
    connect(m_reportButton, &QPushButton::clicked, this, &MonthlyPage::monthlyReportRequested);
    m_charts = new MonthlyCharts(connection, this);
    // Stretch 1 here, with none on the left column, gives the charts all the spare width.
    row->addWidget(m_charts, 1);

    QTabWidget *subPages = m_charts->subPages();
    setIconTab(subPages, 0, QStringLiteral("monthly_overview"), QStringLiteral("Mensuel"));
    setIconTab(subPages, 1, QStringLiteral("monthly_comparison"), QStringLiteral("Comparaison"));
    setIconTab(subPages, 2, QStringLiteral("monthly_details"), QStringLiteral("Détails"));
    // The tab at index 0, the monthly overview, is the one shown first.
    subPages->setCurrentIndex(0);
}

void MonthlyPage::fixFirstShowHeights()
{
    m_charts->fixFirstShowHeights();
}

} // namespace ordilux
