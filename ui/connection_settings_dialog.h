#pragma once
// The connection-settings dialog: the user enters the database server, tests it and keeps it.
// Created by whoever needs it, shown modally through the prompter and destroyed at once.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace ordilux {

class Connection;

class ConnectionSettingsDialog : public QDialog
{
    Q_OBJECT
public:
    // testConnection: the connection the test opens (the data module's FDConnection2).
    explicit ConnectionSettingsDialog(Connection &testConnection, QWidget *parent = nullptr);
    ~ConnectionSettingsDialog() override;

    // Test: the trimmed server field and the port field on the test connection.
    void test();
    // OK: test, then keep the settings and end with Accepted when the test connection is open.
    void confirm();
    // Fermer: end without keeping anything.
    void closeWithoutKeeping();
    void testFromPicture();

    QLabel *headerBand = nullptr; // header band
    QLabel *configPicture = nullptr;
    QLabel *serverCaption = nullptr;
    QLineEdit *serverField = nullptr;
    QLabel *portCaption = nullptr;
    QSpinBox *portField = nullptr;
    QPushButton *testButton = nullptr;
    QPushButton *okButton = nullptr;
    QPushButton *closeButton = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Tests the field's server; true when the test connection is open afterwards.
    bool runTest();
    // Title, picture and the two fields from the settings file.
    void loadFromSettings();

    Connection &m_testConnection;
};

// The connection-settings dialog while one exists, otherwise null.
ConnectionSettingsDialog *connectionSettingsDialog();

} // namespace ordilux
