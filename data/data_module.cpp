#include "data/data_module.h"

#include "core/desktop_services.h"
#include "core/errors.h"
#include "core/settings.h"
#include "data/connection_settings_dialog.h"
#include "ui/prompter.h"

#include <QDialog>
#include <optional>

namespace ordilux {

namespace {

DataModule *&currentModule()
{
    static DataModule *module = nullptr;
    return module;
}

const QString kSection = QStringLiteral("VAELO_OFFICINE");
const QString kServer = QStringLiteral("SERVER");
const QString kPort = QStringLiteral("PORT");

// Server and port as the settings file holds them, for the working connection.
void applyStoredServer(Connection &connection)
{
    connection.setServer(settings::readString(kSection, kServer, QStringLiteral("localhost")));
    connection.setPort(settings::readString(kSection, kPort, QStringLiteral("5432")));
}

void showConnectionError(const QString &text)
{
    prompter().message(MessageKind::Error, appTitle(), text);
}

// Shows the connection-settings dialog modally and destroys it; its result code.
int runConnectionDialog(Connection &testConnection)
{
    ConnectionSettingsDialog dialog(testConnection);
    return prompter().execModal(dialog);
}

// Opens the connection; the database layer's error text on failure, nothing on success.
std::optional<QString> openFailure(Connection &connection)
{
    try {
        connection.open();
        return std::nullopt;
    } catch (const DatabaseError &error) {
        return error.message();
    }
}

void loadFixedText(Query &query, const QString &resourceName)
{
    try {
        query.loadTemplate(resourceName);
    } catch (const ResourceError &) {
        // Left without text: the statement that needs it reports the fault when it opens,
        // the start itself must not fail for it.
    }
}

QString failureHead(const Connection &connection)
{
    return QStringLiteral("Echec de connexion à VAELO OFFICINE :\r\n") + QLatin1Char('"') +
           connection.server() + QLatin1Char(':') + connection.database() + QLatin1Char('"') +
           QStringLiteral("\r\n");
}

} // namespace

QString connectionFailureShortText(const Connection &connection)
{
    return failureHead(connection) + QStringLiteral("Veuillez vérifier votre configuration.");
}

QString connectionFailureLongText(const Connection &connection, const QString &layerError)
{
    return failureHead(connection) + layerError + QLatin1Char('\r') +
           QStringLiteral("Veuillez vérifier votre configuration.");
}

DataModule *dataModule()
{
    return currentModule();
}

DataModule::DataModule(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("TDataModule1"));
    for (Connection *connection : {&workingConnection, &testConnection}) {
        connection->setDatabase(QStringLiteral("VAELO_OFFICINE"));
        connection->setUser(QStringLiteral("pharm"));
    }
    loadFixedText(recapQuery, QStringLiteral("fdquery1"));
    // The recap query's stored macros; every recap sets both before it opens the query.
    recapQuery.setMacro(QStringLiteral("Where"),
                        QStringLiteral("NUM_BORD=(SELECT NUM_BORD FROM CENTRE WHERE LEFT(CODE_CENTRE,1)='2')"));
    recapQuery.setMacro(QStringLiteral("OrderBy"), QStringLiteral("CODE_CENTRE ,1 ,4"));
    loadFixedText(beneficiaryQuery, QStringLiteral("fdquery2"));
    loadFixedText(traceabilityQuery, QStringLiteral("fdquery3"));
    loadFixedText(historyQuery, QStringLiteral("fdquery4"));
    currentModule() = this;
}

DataModule::~DataModule()
{
    if (currentModule() == this)
        currentModule() = nullptr;
}

void DataModule::startupConnection()
{
    if (!settings::folderExists())
        settings::createFolder();
    // No password is built into the program: the connections leave it to the pgpass.conf of
    // the settings folder, and the system's libpq is used.
    applyStoredServer(workingConnection);

    const QString dashboard = QStringLiteral("DASHBOARD");
    const QString first = QStringLiteral("FIRST");
    if (settings::readBool(dashboard, first, true)) {
        if (runConnectionDialog(testConnection) == QDialog::Accepted)
            settings::writeBool(dashboard, first, false);
    }

    applyStoredServer(workingConnection);
    if (!openFailure(workingConnection))
        return;

    showConnectionError(connectionFailureShortText(workingConnection));
    runConnectionDialog(testConnection);

    workingConnection.close();
    applyStoredServer(workingConnection);
    try {
        workingConnection.open();
    } catch (const DatabaseError &) {
        showConnectionError(connectionFailureShortText(workingConnection));
        throw;
    }
}

void DataModule::reconnect()
{
    const int result = runConnectionDialog(testConnection);
    if (result != QDialog::Accepted)
        return;

    const QString storedServer = settings::readString(kSection, kServer, QStringLiteral("LOCALHOST"));
    const int storedPort = settings::readInt(kSection, kPort, 5432);
    if (workingConnection.server().compare(storedServer, Qt::CaseInsensitive) != 0 ||
        workingConnection.port() != QString::number(storedPort)) {
        prompter().message(MessageKind::Warning, appTitle(),
                           QStringLiteral("Ordilux® va se reconnecter à Vaelo Officine."));
    }

    // A new libpq connection even when nothing changed.
    workingConnection.close();
    applyStoredServer(workingConnection);
    if (!openFailure(workingConnection))
        return;

    showConnectionError(connectionFailureShortText(workingConnection));
    workingConnection.close();
    applyStoredServer(workingConnection);
    if (const auto failure = openFailure(workingConnection))
        showConnectionError(connectionFailureLongText(workingConnection, *failure));
}

} // namespace ordilux
