// The look-ups' search box: capitals as typed, the cursor right after what was typed, control
// characters shown as the blanks the search reads.
#include "data/query.h"
#include "ui/search_box.h"

#include <QApplication>
#include <QKeyEvent>
#include <gtest/gtest.h>

inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace ordilux {
namespace {

TEST(SearchBox, CapitalsKeepTheCursorAfterWhatWasTyped)
{
    struct Case
    {
        const char *typed;
        const char *shown;
    };
    const Case cases[] = {
        {"ßab", "SSAB"}, // a capital longer than its letter
        {"aßb", "ASSB"},
        {"ﬁxe", "FIXE"}, // a ligature
        {"doliprane", "DOLIPRANE"},
    };
    for (const Case &c : cases) {
        SearchBox box(QStringLiteral("hint"), 25);
        box.show();
        for (const QChar letter : QString::fromUtf8(c.typed)) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(letter));
            QApplication::sendEvent(&box, &press);
        }
        EXPECT_EQ(box.text(), QString::fromUtf8(c.shown)) << c.typed;
        EXPECT_EQ(box.cursorPosition(), box.text().size()) << c.typed;
    }
}

TEST(SearchBox, PastedControlCharactersBecomeBlanks)
{
    SearchBox box(QStringLiteral("hint"), 25);
    box.insert(QStringLiteral("dol") + QChar(0) + QStringLiteral("i\tb/16\n"));
    EXPECT_EQ(box.text(), "DOL I B/16 ");
    EXPECT_EQ(withControlsAsBlanks(QStringLiteral("a\r\nb") + QChar(0x2029)), "a  b ");
}

} // namespace
} // namespace ordilux
