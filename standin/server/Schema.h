#pragma once

#include <QStringList>

class TSqliteDb;

// The central server's tables, with the columns the client knows, plus Orgatype and the error log.
namespace Schema {

void Create(TSqliteDb& ADb);

// The tables whose rows clients may change.
const QStringList& WritableTables();

// The columns of a table as the database declares them; empty for an unknown table.
QStringList Columns(TSqliteDb& ADb, const QString& ATable);
// The columns of a table that must hold a value and have no default.
QStringList RequiredColumns(TSqliteDb& ADb, const QString& ATable);
// What the pages call a required column ("Straße" for Customer.street); the column's name for others.
QString Caption(const QString& ATable, const QString& AColumn);

} // namespace Schema
