/*
 * Logs every prompt into the test's public lists and answers it without blocking: messages are
 * only recorded, modal dialogs take the next queued answer or are rejected, and save dialogs ask
 * the callback or are cancelled.
 */
#include "tests/support/recording_prompter.h"

#include <QDialog>

namespace ordilux::test {

void RecordingPrompter::message(MessageKind kind, const QString &title, const QString &text)
{
    messages.append({kind, title, text});
    events << QStringLiteral("message:") + text;
}

int RecordingPrompter::execModal(QDialog &dialog)
{
    // Windows carry their given class name as object name (TForm2, TForm4, TAboutBox).
    const QString name = dialog.objectName();
    dialogsShown << name;
    events << QStringLiteral("dialog:") + name;
    if (dialogAnswers.empty())
        return QDialog::Rejected;
    // Each answer is spent once, in the order the dialogs open.
    auto answer = std::move(dialogAnswers.front());
    dialogAnswers.pop_front();
    return answer(dialog);
}

QString RecordingPrompter::saveFileName(QWidget *, const QString &folder, const QString &proposedName)
{
    events << QStringLiteral("save:") + proposedName;
    return saveAnswer ? saveAnswer(folder, proposedName) : QString();
}

} // namespace ordilux::test
