#include "data/datam.h"

#include "data/config_connection.h"
#include "shell/appglobals.h"
#include "shell/errors.h"
#include "shell/prompter.h"
#include "shell/settings.h"

#include <QDialog>
#include <optional>

namespace ordilux {

namespace {

TDataModule1 *&currentModule()
{
    static TDataModule1 *module = nullptr;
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
    TForm2 dialog(testConnection);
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

TDataModule1 *DataModule1()
{
    return currentModule();
}

TDataModule1::TDataModule1(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("DataModule1"));
    for (Connection *connection : {&FDConnection1, &FDConnection2}) {
        connection->setDatabase(QStringLiteral("VAELO_OFFICINE"));
        connection->setUser(QStringLiteral("pharm"));
    }
    loadFixedText(FDQuery1, QStringLiteral("fdquery1"));
    loadFixedText(FDQuery2, QStringLiteral("fdquery2"));
    loadFixedText(FDQuery3, QStringLiteral("fdquery3"));
    loadFixedText(FDQuery4, QStringLiteral("fdquery4"));
    currentModule() = this;
}

TDataModule1::~TDataModule1()
{
    if (currentModule() == this)
        currentModule() = nullptr;
}

void TDataModule1::startupConnection()
{
    if (!settings::folderExists())
        settings::createFolder();
    // No password is built into the program: the connections leave it to the pgpass.conf of
    // the settings folder, and the system's libpq is used.
    applyStoredServer(FDConnection1);

    const QString dashboard = QStringLiteral("DASHBOARD");
    const QString first = QStringLiteral("FIRST");
    if (settings::readBool(dashboard, first, true)) {
        if (runConnectionDialog(FDConnection2) == QDialog::Accepted)
            settings::writeBool(dashboard, first, false);
    }

    applyStoredServer(FDConnection1);
    if (!openFailure(FDConnection1))
        return;

    showConnectionError(connectionFailureShortText(FDConnection1));
    runConnectionDialog(FDConnection2);

    FDConnection1.close();
    applyStoredServer(FDConnection1);
    try {
        FDConnection1.open();
    } catch (const DatabaseError &) {
        showConnectionError(connectionFailureShortText(FDConnection1));
        throw;
    }
}

void TDataModule1::reconnect()
{
    const int result = runConnectionDialog(FDConnection2);
    if (result != QDialog::Accepted)
        return;

    const QString storedServer = settings::readString(kSection, kServer, QStringLiteral("LOCALHOST"));
    const int storedPort = settings::readInt(kSection, kPort, 5432);
    if (FDConnection1.server().compare(storedServer, Qt::CaseInsensitive) != 0 ||
        FDConnection1.port() != QString::number(storedPort)) {
        prompter().message(MessageKind::Warning, appTitle(),
                           QStringLiteral("Ordilux® va se reconnecter à Vaelo Officine."));
    }

    // A new libpq connection even when nothing changed.
    FDConnection1.close();
    applyStoredServer(FDConnection1);
    if (!openFailure(FDConnection1))
        return;

    showConnectionError(connectionFailureShortText(FDConnection1));
    FDConnection1.close();
    applyStoredServer(FDConnection1);
    if (const auto failure = openFailure(FDConnection1))
        showConnectionError(connectionFailureLongText(FDConnection1, *failure));
}

} // namespace ordilux
