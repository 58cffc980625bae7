#pragma once
// The About box: the product's picture, its name and version, and the maker's link.
#include <QDialog>

class QLabel;
class QPushButton;

namespace ordilux {

// The maker's web address, shown by the title-bar item and the About box.
inline QString makerWebAddress()
{
    return QStringLiteral("www.ordilux.dz");
}

class TAboutBox : public QDialog
{
    Q_OBJECT
public:
    explicit TAboutBox(QWidget *parent = nullptr);

private:
    QLabel *ProgramIcon;
    QLabel *ProductName;
    QLabel *MakerLink;
    QPushButton *OKButton;
};

} // namespace ordilux
