#pragma once
// The steps of the data module that ask the user: the start-up connection and the menu's
// reconnect, both through the connection-settings dialog and the prompter.

namespace ordilux {

class DataModule;

// The start-up connection: first-run dialog, connection, one retry. A second failure escapes as
// DatabaseError after the messages were shown; the working connection is then closed.
void startupConnection(DataModule &module);
// The menu's reconnect command: the connection-settings dialog, then reconnect with one retry.
void reconnect(DataModule &module);

} // namespace ordilux
