/*
 * Runs the two connection sequences that involve the user: the start-up connection and the menu's
 * reconnect. Both show the settings dialog on the module's test connection. Both then copy the
 * stored server into the working connection with applyStoredServer before opening it, so the
 * working connection uses what the dialog kept. A failed open shows the short error text through
 * the prompter and is tried once more. At start-up the second DatabaseError is rethrown; on
 * reconnect the long text is shown instead and nothing is thrown.
 */
#include "ui/connection_steps.h"

#include "core/desktop_services.h"
#include "core/errors.h"
#include "core/settings.h"
#include "data/data_module.h"
#include "ui/connection_settings_dialog.h"
#include "ui/prompter.h"

#include <QDialog>
#include <optional>

namespace ordilux {

namespace {

void showConnectionError(const QString &text)
{
    prompter().message(MessageKind::Error, appTitle(), text);
}

// Shows the connection-settings dialog modally and destroys it; its result code.
int runConnectionDialog(Connection &testConnection)
{
    // The dialog lives on the stack, so it is destroyed as soon as execModal returns.
    ConnectionSettingsDialog dialog(testConnection);
    return prompter().execModal(dialog);
}

// Opens the connection; the database layer's error text on failure, nothing on success.
std::optional<QString> openFailure(Connection &connection)
{
    // Only DatabaseError becomes a returned message; any other exception passes through to the
    // caller.
    try {
        connection.open();
        return std::nullopt;
    } catch (const DatabaseError &error) {
        return error.message();
    }
}

} // namespace

void startupConnection(DataModule &module)
{
    // The folder is created before any setting is read or written, on every start.
    if (!settings::folderExists())
        settings::createFolder();
    // No password is built into the program: the connections leave it to the pgpass.conf of
    // the settings folder, and the system's libpq is used.
    applyStoredServer(module.workingConnection);

    const QString dashboard = QStringLiteral("DASHBOARD");
    const QString first = QStringLiteral("FIRST");
    // FIRST defaults to true, so a fresh settings file shows the dialog once. It is cleared only
    // when the user accepts, so a dialog closed without keeping appears again at the next start.
    if (settings::readBool(dashboard, first, true)) {
        if (runConnectionDialog(module.testConnection) == QDialog::Accepted)
            settings::writeBool(dashboard, first, false);
    }

    // Applied again because the dialog may have stored a different server or port.
    applyStoredServer(module.workingConnection);
    if (!openFailure(module.workingConnection))
        return;

    showConnectionError(connectionFailureShortText(module.workingConnection));
    // The dialog's result is ignored here: the retry uses whatever is stored, accepted or not.
    runConnectionDialog(module.testConnection);

    // Closed before re-applying so the retry opens a new connection with the stored settings.
    module.workingConnection.close();
    applyStoredServer(module.workingConnection);
    try {
        module.workingConnection.open();
    } catch (const DatabaseError &) {
        showConnectionError(connectionFailureShortText(module.workingConnection));
        // Rethrown after the message, so the caller still receives the DatabaseError.
        throw;
    }
}

void reconnect(DataModule &module)
{
    const int result = runConnectionDialog(module.testConnection);
    if (result != QDialog::Accepted)
        return;

    // These are read only to decide on the warning. It appears when the stored server differs
    // ignoring case, or when the port differs as text; for example, a working port "5433" against
    // a stored 5432 warns.
    const QString storedServer = settings::readString(QStringLiteral("VAELO_OFFICINE"), QStringLiteral("SERVER"), QStringLiteral("LOCALHOST"));
    const int storedPort = settings::readInt(QStringLiteral("VAELO_OFFICINE"), QStringLiteral("PORT"), 5432);
    if (module.workingConnection.server().compare(storedServer, Qt::CaseInsensitive) != 0 ||
        module.workingConnection.port() != QString::number(storedPort)) {
        prompter().message(MessageKind::Warning, appTitle(),
                           QStringLiteral("Ordilux® va se reconnecter à Vaelo Officine."));
    }

    // A new libpq connection even when nothing changed.
    module.workingConnection.close();
    applyStoredServer(module.workingConnection);
    if (!openFailure(module.workingConnection))
        return;

    // The first failure gets the short text and one retry. A second failure shows the long text,
    // which includes the database layer's message, and nothing is thrown.
    showConnectionError(connectionFailureShortText(module.workingConnection));
    module.workingConnection.close();
    applyStoredServer(module.workingConnection);
    if (const auto failure = openFailure(module.workingConnection))
        showConnectionError(connectionFailureLongText(module.workingConnection, *failure));
}

} // namespace ordilux
