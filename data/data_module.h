#pragma once
// The data module (TDataModule1): lives for the whole run and owns the working connection
// (FDConnection1), the test connection (FDConnection2) and the four fixed queries FDQuery1 to FDQuery4.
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

    // The start-up connection: first-run dialog, connection, one retry. A second failure escapes
    // as DatabaseError after the messages were shown; workingConnection is then closed.
    void startupConnection();
    // The menu's reconnect command: the connection-settings dialog, then reconnect with one retry.
    void reconnect();

    Connection workingConnection{QStringLiteral("FDConnection1")};
    Connection testConnection{QStringLiteral("FDConnection2")};
    Query recapQuery{workingConnection};        // FDQuery1: invoice recap
    Query beneficiaryQuery{workingConnection};  // FDQuery2: beneficiary list
    Query traceabilityQuery{workingConnection}; // FDQuery3: medicine traceability
    Query historyQuery{workingConnection};      // FDQuery4: consumption history
};

// The one data module of the run (null before it is created and after it is destroyed).
DataModule *dataModule();

// The two connection failure texts, built from the connection's server and database name:
// the short one, and the long one that carries the database layer's own error text.
QString connectionFailureShortText(const Connection &connection);
QString connectionFailureLongText(const Connection &connection, const QString &layerError);

} // namespace ordilux
