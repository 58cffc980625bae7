// What each page with a search sends for a text holding control characters (a pasted NUL, a
// tab, a line break): the value as the server receives it, never cut at a NUL, never holding a
// control character, on the demo data through the pages' own widgets.
#include "data/connection.h"
#include "data/query.h"
#include "lookups/insured_lookup.h"
#include "lookups/traceability_lookup.h"
#include "patients/adherence_page.h"
#include "sales/sales_page.h"
#include "tests/support/recording_prompter.h"
#include "tests/support/testdb.h"
#include "ui/search_box.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace ordilux {
namespace {

void pressEnter(QWidget *widget)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

class SearchValues : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { test::writeSettingsForTestServer(); }
    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
        test::useSchema(QString());
        connection.setServer(test::TestServer::get().host);
        connection.setPort(test::TestServer::get().port);
        connection.setStatementObserver([this](const SentStatement &statement, qint64) {
            for (const QByteArray &value : statement.values)
                sent << QString::fromUtf8(value);
        });
    }

    Connection connection{QStringLiteral("FDConnection1")};
    Query first{connection};
    Query second{connection};
    test::RecordingPrompter prompter;
    QStringList sent; // every value bound since the last search
};

TEST_F(SearchValues, TypedTextsAndTheValueEachPageSends)
{
    const QChar nul(0);
    // What is typed, then the value each page sends: the insured look-up (the typed text keeps
    // its blanks), the traceability look-up in part words, the observance and the sales pages.
    struct Case
    {
        QString typed;
        const char *insured;
        const char *traceability;
        const char *observance;
        const char *sales;
    };
    const Case cases[] = {
        {QStringLiteral("AMOX") + nul + QStringLiteral("ICILLINE"), "%AMOX ICILLINE%", "%AMOX%ICILLINE%",
         "AMOX ICILLINE", "AMOX ICILLINE"},
        {nul + QStringLiteral("AMOX"), "% AMOX%", "%AMOX%", "AMOX", "AMOX"},
        {QStringLiteral("AMOX") + nul + nul, "%AMOX  %", "%AMOX%", "AMOX", "AMOX"},
        {QStringLiteral("PARA\tCETA\r\nMOL"), "%PARA CETA  MOL%", "%PARA%CETA%%MOL%", "PARA CETA  MOL",
         "PARA CETA  MOL"},
        {QStringLiteral("GLU") + QChar(0x2028) + QChar(0x1b), "%GLU  %", "%GLU%", "GLU", "GLU"},
    };

    const struct
    {
        const char *page;
        std::function<QWidget *(QLineEdit **field)> make; // the page and its search field
        const char *Case::*expected;
    } pages[] = {
        {"insured look-up",
         [this](QLineEdit **field) {
             first.loadTemplate(QStringLiteral("fdquery2"));
             second.loadTemplate(QStringLiteral("fdquery4"));
             auto *host = new QWidget;
             *field = (new InsuredLookup(first, second, host))->searchBox();
             return host;
         },
         &Case::insured},
        {"traceability look-up",
         [this](QLineEdit **field) {
             first.loadTemplate(QStringLiteral("fdquery3"));
             auto *host = new QWidget;
             auto *window = new TraceabilityLookup(first, host);
             window->wholeWords()->setChecked(false);
             *field = window->searchBox();
             return host;
         },
         &Case::traceability},
        {"observance",
         [this](QLineEdit **field) {
             auto *page = new AdherencePage(&connection, nullptr);
             *field = page->searchBox();
             return page;
         },
         &Case::observance},
        {"sales",
         [this](QLineEdit **field) {
             auto *page = new SalesPage(&connection, nullptr);
             *field = page->searchField();
             return page;
         },
         &Case::sales},
    };

    for (const auto &page : pages) {
        QLineEdit *field = nullptr;
        std::unique_ptr<QWidget> window(page.make(&field));
        window->resize(1500, 900);
        window->show();
        QApplication::processEvents(); // a page's first computation
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(page.page) + ", sending " + c.*page.expected);
            sent.clear();
            field->setFocus();
            field->setText(c.typed); // as a paste that the field let through would leave it
            pressEnter(field);
            EXPECT_TRUE(prompter.messages.isEmpty()) << prompter.messages.value(0).text.toStdString();
            prompter.messages.clear();
            EXPECT_TRUE(sent.contains(QString::fromUtf8(c.*page.expected))) << sent.join(u'|').toStdString();
            for (const QString &value : sent)
                EXPECT_EQ(value, withControlsAsBlanks(value)) << "a control character sent";
        }
    }
}

} // namespace
} // namespace ordilux
