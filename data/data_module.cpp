/*
 * Builds the run's single data module and the helpers around it. The constructor gives both
 * connections the same database and user, loads the stored text of the four queries, and only then
 * registers itself as the module that dataModule() returns until it is destroyed.
 * applyStoredServer reads server and port from the settings file. The two failure texts share one
 * heading that names the connection's server and database.
 */
#include "data/data_module.h"

#include "core/desktop_services.h"
#include "core/errors.h"
#include "core/settings.h"

namespace ordilux {

namespace {

// A function-local static, so the pointer exists before any module is built and stays null until a
// constructor's last step. It is returned by reference so the constructor and the destructor can
// assign it.
DataModule *&currentModule()
{
    static DataModule *module = nullptr;
    return module;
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
    // The heading is three parts: the fixed first line, then server and database joined by a colon
    // inside double quotes, then CR LF. For server "db1" the second line reads
    // "db1:VAELO_OFFICINE" in quotes.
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

void applyStoredServer(Connection &connection)
{
    const QString section = QStringLiteral("VAELO_OFFICINE");
    connection.setServer(settings::readString(section, QStringLiteral("SERVER"), QStringLiteral("localhost")));
    // The port is read and set as text, not as a number.
    connection.setPort(settings::readString(section, QStringLiteral("PORT"), QStringLiteral("5432")));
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
    // Registration comes last, so a module reached through dataModule() has all of its queries
    // loaded.
    currentModule() = this;
}

DataModule::~DataModule()
{
    // The pointer is cleared only when it still points at this module, so destroying any other
    // module leaves the registered one in place.
    if (currentModule() == this)
        currentModule() = nullptr;
}

} // namespace ordilux
