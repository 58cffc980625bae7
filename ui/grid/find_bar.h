#pragma once
// The find bar a grid opens over its loaded rows (Ctrl+F).
#include <QFrame>

class QLabel;
class QLineEdit;

namespace ordilux::grid {

class DataGrid;

// The small find bar: "Rechercher :" and a text; Enter or "Suivant" moves to the next row that
// holds the text in one of its cells.
class FindBar : public QFrame
{
    Q_OBJECT
public:
    explicit FindBar(DataGrid *grid);
    QLineEdit *field() const { return m_field; }
    QLabel *status() const { return m_status; }
    void findNext();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    DataGrid *m_grid;
    QLineEdit *m_field;
    QLabel *m_status;
};

} // namespace ordilux::grid
