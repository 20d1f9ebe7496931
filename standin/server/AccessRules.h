#pragma once

#include "standin/server/ServerUser.h"

#include <QStringList>

class TSqliteDb;

// What a user may read and write (docs/protocol.md).
namespace AccessRules {

// The tables a client's statement may read.
const QStringList& ReadableTables();

// The condition on a row of ATable (a readable table) under which the user may read it, as SQL over the
// table's own columns.
QString RowCondition(const TServerUser& AUser, const QString& ATable);

// What the user reads in a column of ATable, as SQL: the column itself, or a value that hides it.
QString ColumnExpression(const TServerUser& AUser, const QString& ATable, const QString& AColumn);

// Empty when the user may have the row of ATable with that id (as it is now in the database), else the
// reason. ATable is one of the writable tables.
QString CheckWritableRow(TSqliteDb& ADb, const TServerUser& AUser, const QString& ATable, qint64 AId,
                         bool ADeleting);

} // namespace AccessRules
