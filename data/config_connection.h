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

class TForm2 : public QDialog
{
    Q_OBJECT
public:
    // testConnection: the connection the test opens (the data module's FDConnection2).
    explicit TForm2(Connection &testConnection, QWidget *parent = nullptr);
    ~TForm2() override;

    // Test: the trimmed server field and the port field on the test connection.
    void Button3Click();
    // OK: test, then keep the settings and end with Accepted when the test connection is open.
    void Button1Click();
    // Fermer: end without keeping anything.
    void Button2Click();
    void Image1Click();

    QLabel *Label4 = nullptr; // header band
    QLabel *Image1 = nullptr;
    QLabel *Label3 = nullptr;
    QLineEdit *Edit2 = nullptr;
    QLabel *Label5 = nullptr;
    QSpinBox *SpinEdit1 = nullptr;
    QPushButton *Button3 = nullptr;
    QPushButton *Button1 = nullptr;
    QPushButton *Button2 = nullptr;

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
TForm2 *Form2();

} // namespace ordilux
