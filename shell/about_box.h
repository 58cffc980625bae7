#pragma once
// The About box: the product's picture, its name and version, and the maker's link.
#include <QDialog>

class QLabel;
class QPushButton;

namespace ordilux {

class AboutBox : public QDialog
{
    Q_OBJECT
public:
    explicit AboutBox(QWidget *parent = nullptr);

private:
    QLabel *m_picture;
    QLabel *m_productLine;
    QLabel *m_makerLink;
    QPushButton *m_okButton;
};

} // namespace ordilux
