// Keyboard shortcuts of the main window: each does what its button does, on its own page only,
// and none acts while the login panel covers the pages.
#include "analytics/distribution_page.h"
#include "analytics/distribution_window.h"
#include "tests/support/main_window_fixture.h"

#include <QLabel>
#include <QShortcut>
#include <QTabWidget>
#include <QTest>

namespace ordilux::test {
namespace {

// Installs the recording prompter around the base set-up and tear-down, and makes the window
// active so that keys sent to it reach its shortcuts.
class Shortcuts : public MainWindowTest
{
protected:
    void SetUp() override
    {
        // Set before the base SetUp so that anything the window shows while it is built is
        // recorded; TearDown clears it only after the base tear-down has run.
        setPrompter(&prompter);
        MainWindowTest::SetUp();
        QApplication::setActiveWindow(form.get());
    }
    void TearDown() override
    {
        MainWindowTest::TearDown();
        setPrompter(nullptr);
    }
    void press(QKeySequence keys)
    {
        // Only the first key combination of the sequence is sent, which covers the single-chord
        // shortcuts these tests press.
        const QKeyCombination combination = keys[0];
        QTest::keyClick(form.get(), combination.key(), combination.keyboardModifiers());
        // Lets whatever the shortcut queued run before the test checks its effect.
        QApplication::processEvents();
    }
    QLabel *duration() const { return widget<QLabel>(QStringLiteral("Status2")); }
    int page() const { return form->pageControl()->currentIndex(); }
};

TEST_F(Shortcuts, NoneActsWhileThePagesAreCovered)
{
    ASSERT_TRUE(loginPanel()->isCovering());
    // Cleared so that a refresh, which writes the analysis time here, would show.
    duration()->clear();
    // A lock would show by the field no longer holding this text.
    passwordField()->setText(QStringLiteral("abc"));
    for (const QKeySequence &keys : {QKeySequence(Qt::Key_F5), QKeySequence(Qt::CTRL | Qt::Key_L)}) {
        SCOPED_TRACE(keys.toString().toStdString());
        press(keys);
        EXPECT_TRUE(duration()->text().isEmpty()) << "no refresh";
        EXPECT_EQ(passwordField()->text(), QStringLiteral("abc")) << "no lock over the lock";
    }
    EXPECT_TRUE(prompter.messages.isEmpty());
}

TEST_F(Shortcuts, F5RefreshesAndCtrlLLocksLikeTheirButtons)
{
    // An empty password uncovers the pages, as in the other window tests.
    typePasswordAndEnter(QString());
    ASSERT_FALSE(loginPanel()->isCovering());
    duration()->clear();
    press(QKeySequence(Qt::Key_F5));
    EXPECT_TRUE(duration()->text().startsWith(QStringLiteral("Temps d'analyse : ")));
    // After the refresh run the working connection is left closed.
    EXPECT_FALSE(s_dataModule->workingConnection.isOpen());

    press(QKeySequence(Qt::CTRL | Qt::Key_L));
    EXPECT_TRUE(loginPanel()->isCovering());
    EXPECT_EQ(action(QStringLiteral("V1"))->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_L))
        << "shown in the menu";
}

TEST_F(Shortcuts, PreviewKeysActOnThePreviewPageOnly)
{
    typePasswordAndEnter(QString());
    const auto enabled = [this](const char *name) {
        return child<QShortcut>(form.get(), QLatin1String(name))->isEnabled();
    };
    for (const char *name : {"printShortcut", "pdfShortcut", "escapeShortcut"})
        EXPECT_FALSE(enabled(name)) << name << " on page 0";
    // Index 4 is the preview page, where the print, PDF and Escape shortcuts must be enabled.
    form->pageControl()->setCurrentIndex(4);
    for (const char *name : {"printShortcut", "pdfShortcut", "escapeShortcut"})
        EXPECT_TRUE(enabled(name)) << name << " on the preview page";
    // Escape leaves the preview as "Fermer" does.
    press(QKeySequence(Qt::Key_Escape));
    // Page 0 was current before the preview, so that is where Escape goes back to.
    EXPECT_EQ(page(), 0);
}

TEST_F(Shortcuts, EscapeClosesTheDistributionWindowLikeItsIcon)
{
    typePasswordAndEnter(QString());
    // The inner tab is moved off its first page so the test can check that Escape leaves it where
    // it was.
    widget<QTabWidget>(QStringLiteral("NxPageControl63"))->setCurrentIndex(1);
    form->pages().showDistribution(DistributionKind::HalfYear);
    ASSERT_EQ(page(), 5);
    press(QKeySequence(Qt::Key_Escape));
    // Escape goes back to main tab 1, keeps the inner tab on its second page and hides the
    // distribution window.
    EXPECT_EQ(page(), 1);
    EXPECT_EQ(widget<QTabWidget>(QStringLiteral("NxPageControl63"))->currentIndex(), 1);
    EXPECT_FALSE(form->pages().page<DistributionPage>()->window()->isVisible());
}

} // namespace
} // namespace ordilux::test
