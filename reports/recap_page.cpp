/*
 * Hosts the recap preview page. The button strip and three shortcuts route into print, exportPdf
 * or closeRequested, while openRecap and showRecap fill the preview and keep the shown Recap in
 * m_recap. Print and PDF act on that stored recap, so they do nothing until one has been shown.
 * The shortcuts exist from construction but are switched on only between showEvent and hideEvent.
 */
#include "reports/recap_page.h"

#include "core/clock.h"
#include "core/product.h"
#include "data/data_module.h"
#include "reports/report_output.h"
#include "reports/report_preview.h"
#include "ui/slot_guard.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace ordilux {

namespace {

QPushButton *stripButton(QWidget *strip, const char *name, const QString &text)
{
    auto *button = new QPushButton(text, strip);
    button->setObjectName(QLatin1String(name));
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedHeight(24);
    button->setMinimumWidth(80);
    return button;
}

// The recap query lives in the data module; when there is no module, an AppError stops the
// operation before anything is prepared.
Query &recapQuery()
{
    DataModule *module = dataModule();
    if (!module)
        throw AppError(QStringLiteral("La connexion à Vaelo Officine n'est pas établie."));
    return module->recapQuery;
}

} // namespace

RecapPage::RecapPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("NxPageSheet626"));

    auto *strip = new QWidget(this);
    strip->setObjectName(QStringLiteral("previewToolStrip"));
    strip->setFixedHeight(26);
    strip->setAutoFillBackground(true);
    QPalette palette = strip->palette();
    palette.setColor(QPalette::Window, Qt::white);
    strip->setPalette(palette);
    m_printButton = stripButton(strip, "sButton10", QStringLiteral("Imprimer"));
    m_pdfButton = stripButton(strip, "sButton9", QStringLiteral("PDF"));
    m_closeButton = stripButton(strip, "sButton11", QStringLiteral("Fermer"));
    auto *stripLayout = new QHBoxLayout(strip);
    stripLayout->setContentsMargins(2, 1, 2, 1);
    stripLayout->setSpacing(2);
    stripLayout->addWidget(m_printButton);
    stripLayout->addWidget(m_pdfButton);
    stripLayout->addWidget(m_closeButton);
    stripLayout->addStretch(1);

    m_preview = new report::ReportPreview(this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(strip);
    layout->addWidget(m_preview, 1);

    // Print and PDF go through guardedSlot, while Fermer only emits the signal.
    connect(m_printButton, &QPushButton::clicked, this, guardedSlot([this] { print(); }));
    connect(m_pdfButton, &QPushButton::clicked, this, guardedSlot([this] { exportPdf(); }));
    connect(m_closeButton, &QPushButton::clicked, this, [this] { Q_EMIT closeRequested(); });

    // Each shortcut uses window context and the same guarded wrapping as the buttons, so a key and
    // a click behave alike.
    const auto shortcut = [this](const QKeySequence &keys, const char *name, std::function<void()> act) {
        auto *entry = new QShortcut(keys, this);
        entry->setObjectName(QLatin1String(name));
        entry->setContext(Qt::WindowShortcut);
        connect(entry, &QShortcut::activated, this, guardedSlot(std::move(act)));
        return entry;
    };
    m_printShortcut = shortcut(QKeySequence(Qt::CTRL | Qt::Key_P), "printShortcut", [this] { print(); });
    m_pdfShortcut =
        shortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), "pdfShortcut", [this] { exportPdf(); });
    m_escapeShortcut =
        shortcut(QKeySequence(Qt::Key_Escape), "escapeShortcut", [this] { Q_EMIT closeRequested(); });
    // The shortcuts start disabled; showEvent turns them on.
    enableShortcuts(false);
}

RecapPage::~RecapPage() = default;

bool RecapPage::openRecap(const RecapKind &kind, const QString &countCaption)
{
    // Only the exact caption "0" skips the recap; any other text, even an empty one, opens it.
    if (countCaption == QLatin1String("0"))
        return false;
    // prepareRecap runs before showRecap, so if it throws, the preview and m_recap keep the
    // previous recap.
    showRecap(prepareRecap(recapQuery(), kind, clock::today()));
    return true;
}

void RecapPage::showRecap(Recap recap)
{
    // The move below leaves recap.report empty, so the preview must be given its report first.
    m_preview->setReport(recap.report);
    m_recap = std::move(recap);
}

void RecapPage::print()
{
    // Before any recap has been shown, printing does nothing.
    if (m_recap)
        report::printReport(*m_recap->report, m_recap->pdfProperties.title, this);
}

void RecapPage::exportPdf()
{
    if (m_recap)
        report::savePdfAndOpen(*m_recap->report, m_recap->pdfProperties, m_recap->pdfPath);
}

void RecapPage::takeWheel(QWheelEvent *event)
{
    m_preview->scrollByWheel(event);
}

void RecapPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    enableShortcuts(true);
}

void RecapPage::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    enableShortcuts(false);
}

void RecapPage::enableShortcuts(bool enabled)
{
    for (QShortcut *entry : {m_printShortcut, m_pdfShortcut, m_escapeShortcut})
        entry->setEnabled(enabled);
}

void RecapPage::detachPreview()
{
    // Only the preview is emptied; m_recap stays, so print and exportPdf still act on the last
    // recap.
    m_preview->setReport(nullptr);
}

} // namespace ordilux
