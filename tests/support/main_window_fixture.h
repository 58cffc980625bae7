#pragma once
// A main window on the test server's demo data, as the start sequence leaves it: the data module
// connected, then MainWindow created and shown, and its first refresh run done.
#include "core/desktop_services.h"
#include "core/password.h"
#include "core/settings.h"
#include "data/data_module.h"
#include "ui/connection_steps.h"
#include "shell/login_panel.h"
#include "shell/main_window.h"
#include "tests/support/recording_prompter.h"
#include "tests/support/testdb.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <stdexcept>

inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace ordilux::test {

// A named child that must exist; a missing one fails the test with its name.
template <class T = QWidget> T *child(const QObject *root, const QString &name)
{
    T *found = root->findChild<T *>(name);
    if (!found)
        throw std::runtime_error("no child named " + name.toStdString());
    return found;
}

inline void pressKey(QWidget *widget, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

inline void clickWithMouse(QWidget *widget)
{
    const QPointF centre = QRectF(widget->rect()).center();
    const QPointF global = widget->mapToGlobal(centre);
    QMouseEvent press(QEvent::MouseButtonPress, centre, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, centre, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

inline QColor ground(const QWidget *field)
{
    return field->palette().color(QPalette::Base);
}

// Stored passwords as a user leaves them: none, a hash written by the program, or an old
// Base64 value written by an earlier version.
inline void storeNoPassword()
{
    settings::writeString(QStringLiteral("PARAMETRES"), QStringLiteral("PASSWORD"), QString());
}
inline void storeLegacyPassword(const QString &plain)
{
    settings::writeString(QStringLiteral("PARAMETRES"), QStringLiteral("PASSWORD"),
                          QString::fromLatin1(plain.toUtf8().toBase64()));
}
inline QString storedPasswordValue()
{
    return settings::readString(QStringLiteral("PARAMETRES"), QStringLiteral("PASSWORD"), QString());
}

class MainWindowTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        useSchema(QString());
        writeSettingsForTestServer();
        s_dataModule = new DataModule;
        startupConnection(*s_dataModule);
    }
    static void TearDownTestSuite()
    {
        delete s_dataModule;
        s_dataModule = nullptr;
    }

    void SetUp() override
    {
        createWindow();
        showWindow();
        QApplication::processEvents(); // the first refresh run, started by the first show
    }
    void createWindow()
    {
        setSoundListener([this](const QString &name) { soundsPlayed << name; });
        storeNoPassword();
        // At start the working connection is always open when the main window is created.
        s_dataModule->workingConnection.open();
        form = std::make_unique<MainWindow>();
        form->resize(1280, 800);
    }
    void showWindow()
    {
        form->show();
        form->activateWindow();
    }
    void TearDown() override
    {
        setSoundListener({});
        form.reset();
        QApplication::processEvents();
    }

    template <class T = QWidget> T *widget(const QString &name) const { return child<T>(form.get(), name); }
    QAction *action(const QString &name) const { return child<QAction>(form.get(), name); }
    QLineEdit *passwordField() const { return child<QLineEdit>(form->loginPanel(), QStringLiteral("Edit1")); }
    LoginPanel *loginPanel() const { return form->loginPanel(); }

    void typePasswordAndEnter(const QString &text)
    {
        passwordField()->setText(text);
        pressKey(passwordField(), Qt::Key_Return);
    }

    bool governedButtonsEnabled(bool expected) const
    {
        for (const char *name : {"sButton1", "sButton2", "sButton7"})
            if (widget(QLatin1String(name))->isEnabled() != expected)
                return false;
        return true;
    }

    static DataModule *s_dataModule;
    RecordingPrompter prompter;
    QStringList soundsPlayed; // resource names, in the order the steps started them
    std::unique_ptr<MainWindow> form;
};

inline DataModule *MainWindowTest::s_dataModule = nullptr;

} // namespace ordilux::test
