#pragma once
// The data module (TDataModule1): lives for the whole run and owns the working connection, the
// connection the settings dialog tests, and the four fixed queries of the recap and the look-ups.
// The steps that ask the user (start-up connection, reconnect) live with the dialogs, in
// ui/connection_steps.h.
#include "data/connection.h"
#include "data/query.h"

#include <QObject>

namespace ordilux {

class DataModule : public QObject
{
    Q_OBJECT
public:
    explicit DataModule(QObject *parent = nullptr);
    ~DataModule() override;

    Connection workingConnection{QStringLiteral("FDConnection1")};
    Connection testConnection{QStringLiteral("FDConnection2")};
    Query recapQuery{workingConnection};        // the invoice recap
    Query beneficiaryQuery{workingConnection};  // the beneficiary list
    Query traceabilityQuery{workingConnection}; // the medicine traceability
    Query historyQuery{workingConnection};      // the consumption history
};

// The one data module of the run (null before it is created and after it is destroyed).
DataModule *dataModule();

// Server and port as the settings file holds them (localhost:5432 when missing).
void applyStoredServer(Connection &connection);

// The two connection failure texts, built from the connection's server and database name:
// the short one, and the long one that carries the database layer's own error text.
QString connectionFailureShortText(const Connection &connection);
QString connectionFailureLongText(const Connection &connection, const QString &layerError);

} // namespace ordilux
