/*
 * The real dialogs behind the prompter, plus one process-wide slot for a replacement. prompter()
 * hands out the installed replacement when one is set, and otherwise a single static
 * WidgetPrompter, so callers never make the choice themselves.
 */
#include "ui/prompter.h"

#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>

namespace ordilux {

namespace {

class WidgetPrompter final : public Prompter
{
public:
    void message(MessageKind kind, const QString &title, const QString &text) override
    {
        QMessageBox::Icon icon = QMessageBox::Information;
        if (kind == MessageKind::Warning)
            icon = QMessageBox::Warning;
        else if (kind == MessageKind::Error)
            icon = QMessageBox::Critical;
        QMessageBox box(icon, title, text, QMessageBox::Ok);
        // Texts come from the server and from files too: shown exactly as given, never as markup
        // with links that could be opened.
        box.setTextFormat(Qt::PlainText);
        // The text can be selected and copied, but nothing in it can be clicked.
        box.setTextInteractionFlags(Qt::TextSelectableByMouse);
        box.exec();
    }

    int execModal(QDialog &dialog) override { return dialog.exec(); }

    QString saveFileName(QWidget *parent, const QString &folder, const QString &proposedName) override
    {
        QFileDialog dialog(parent, QString(), folder);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // The dialog itself asks nothing about replacing an existing file; that is left to the
        // caller.
        dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
        dialog.selectFile(proposedName);
        // Cancelling, or accepting with no file chosen, both give the empty text.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return {};
        return dialog.selectedFiles().constFirst();
    }
};

// Returns a reference to the one pointer, so that setPrompter() can overwrite it.
Prompter *&current()
{
    static Prompter *installed = nullptr;
    return installed;
}

} // namespace

Prompter &prompter()
{
    static WidgetPrompter real;
    return current() ? *current() : real;
}

void setPrompter(Prompter *replacement)
{
    current() = replacement;
}

} // namespace ordilux
