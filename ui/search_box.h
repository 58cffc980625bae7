#pragma once
// The search box of the look-ups: every typed letter in capitals, a length limit, a grey hint,
// a search button inside the box; Enter or the button asks for a search.
#include <QColor>
#include <QLineEdit>

namespace ordilux {

class SearchBox : public QLineEdit
{
    Q_OBJECT
public:
    SearchBox(const QString &hint, int maxLength, QWidget *parent = nullptr);

    // The warning ground (too short a text); the normal window colour again.
    void setWarning(const QColor &colour);
    void clearWarning();
    QColor ground() const;

Q_SIGNALS:
    void invokeSearch();
};

} // namespace ordilux
