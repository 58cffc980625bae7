#pragma once
// The data module: lives for the whole run and owns the working connection FDConnection1, the
// test connection FDConnection2 and the four fixed queries of the recaps and look-ups.
#include "data/connection.h"
#include "data/query.h"

#include <QObject>

namespace ordilux {

class TDataModule1 : public QObject
{
    Q_OBJECT
public:
    explicit TDataModule1(QObject *parent = nullptr);
    ~TDataModule1() override;

    // The start-up connection: first-run dialog, connection, one retry. A second failure escapes
    // as DatabaseError after the messages were shown; FDConnection1 is then closed.
    void startupConnection();
    // The menu's reconnect command: the connection-settings dialog, then reconnect with one retry.
    void reconnect();

    Connection FDConnection1{QStringLiteral("FDConnection1")};
    Connection FDConnection2{QStringLiteral("FDConnection2")};
    Query FDQuery1{FDConnection1}; // invoice recap
    Query FDQuery2{FDConnection1}; // beneficiary list
    Query FDQuery3{FDConnection1}; // medicine traceability
    Query FDQuery4{FDConnection1}; // consumption history
};

// The one data module of the run (null before it is created and after it is destroyed).
TDataModule1 *DataModule1();

// The two connection failure texts, built from the connection's server and database name:
// the short one, and the long one that carries the database layer's own error text.
QString connectionFailureShortText(const Connection &connection);
QString connectionFailureLongText(const Connection &connection, const QString &layerError);

} // namespace ordilux
