#pragma once
// Every message box, modal dialog and file dialog of the program goes through the prompter,
// so that tests can answer them and record what was shown instead of blocking.
#include <QString>
#include <functional>

class QDialog;
class QWidget;

namespace ordilux {

enum class MessageKind
{
    Information,
    Warning,
    Error
};

class Prompter
{
public:
    virtual ~Prompter() = default;
    virtual void message(MessageKind kind, const QString &title, const QString &text) = 0;
    // Shows the dialog modally and returns its result code (QDialog::Accepted / Rejected).
    virtual int execModal(QDialog &dialog) = 0;
    // A save dialog opened in folder with the proposed file name; the empty text when cancelled.
    virtual QString saveFileName(QWidget *parent, const QString &folder, const QString &proposedName) = 0;
};

// The prompter in use: the real dialogs unless a test installed its own.
Prompter &prompter();
// Installs another prompter (not owned); nullptr brings the real dialogs back.
void setPrompter(Prompter *replacement);

} // namespace ordilux
