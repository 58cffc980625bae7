#pragma once
// A prompter for tests: records every message shown and answers modal dialogs and save
// dialogs with the test's own callbacks instead of blocking.
#include "ui/prompter.h"

#include <QList>
#include <deque>

namespace ordilux::test {

struct ShownMessage
{
    MessageKind kind;
    QString title;
    QString text;
};

class RecordingPrompter final : public Prompter
{
public:
    RecordingPrompter() { setPrompter(this); }
    ~RecordingPrompter() override { setPrompter(nullptr); }

    void message(MessageKind kind, const QString &title, const QString &text) override;
    int execModal(QDialog &dialog) override;
    QString saveFileName(QWidget *parent, const QString &folder, const QString &proposedName) override;

    // Answers for the next modal dialogs, in order; a dialog without an answer is rejected.
    std::deque<std::function<int(QDialog &)>> dialogAnswers;
    // Answer of the next save dialogs; without one, the dialog is cancelled.
    std::function<QString(const QString &folder, const QString &proposedName)> saveAnswer;

    QList<ShownMessage> messages;
    QStringList dialogsShown; // given class names (object names) of the modal dialogs, in order
    // Every event in order: "message:<text>" or "dialog:<class>".
    QStringList events;
};

} // namespace ordilux::test
