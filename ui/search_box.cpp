#include "ui/search_box.h"

#include "data/query.h"
#include "ui/frame_widgets.h"

#include <QAction>
#include <QValidator>

namespace ordilux {

namespace {

// Letters become capitals as they are typed or pasted; control characters (a pasted NUL, a tab,
// a line break) become blanks. A capital can be longer than its letter ("ß" gives "SS"): the
// cursor stays right after what was typed.
class UpperCaseValidator : public QValidator
{
public:
    using QValidator::QValidator;
    State validate(QString &input, int &position) const override
    {
        input = withControlsAsBlanks(input);
        const int head = int(input.left(position).toUpper().size());
        input = input.toUpper();
        position = qMin(head, int(input.size()));
        return Acceptable;
    }
};

} // namespace

SearchBox::SearchBox(const QString &hint, int maxLength, QWidget *parent) : QLineEdit(parent)
{
    setObjectName(QStringLiteral("SearchBox1"));
    setMaxLength(maxLength);
    setPlaceholderText(hint);
    setValidator(new UpperCaseValidator(this));
    setClearButtonEnabled(false);
    QAction *search = addAction(shellIcon(QStringLiteral("search")), QLineEdit::TrailingPosition);
    search->setObjectName(QStringLiteral("searchButton"));
    search->setToolTip(QStringLiteral("Rechercher"));
    connect(search, &QAction::triggered, this, &SearchBox::invokeSearch);
    connect(this, &QLineEdit::returnPressed, this, &SearchBox::invokeSearch);
}

void SearchBox::setWarning(const QColor &colour)
{
    QPalette colours = palette();
    colours.setColor(QPalette::Base, colour);
    setPalette(colours);
}

void SearchBox::clearWarning()
{
    setPalette(QPalette());
}

QColor SearchBox::ground() const
{
    return palette().color(QPalette::Base);
}

} // namespace ordilux
