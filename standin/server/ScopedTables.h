#pragma once

#include "standin/server/ServerUser.h"

#include <QHash>
#include <QList>
#include <QStringList>
#include <memory>

class TSqliteDb;
struct sqlite3_stmt;

// What a client's statement can see. It runs on a connection of its own whose databases hold nothing but
// virtual tables named like the server's tables; each reads, through a fixed statement on the data
// connection, only the rows and columns the current user may read. No text a client sends can name the
// database file, so no route of SQL (qualified names, common table expressions, subqueries, functions)
// reaches a row beyond them.
class TScopedTables
{
public:
    explicit TScopedTables(TSqliteDb& AData);
    ~TScopedTables();
    TScopedTables(const TScopedTables&) = delete;
    TScopedTables& operator=(const TScopedTables&) = delete;

    // The connection that client statements are prepared on.
    TSqliteDb& QueryDb() { return *FQueryDb; }
    TSqliteDb& DataDb() { return FData; }
    // The user whose rows the tables show from now on.
    void SetUser(const TServerUser& AUser);

    // For the virtual tables: the column names and declared types of a readable table, and statements of
    // the data connection that select the user's rows with equality constraints on the given columns
    // (bound as ?1, ?2, ...). A statement is lent and given back reset.
    struct TTable
    {
        QString name;
        QStringList columns;
        QStringList types;
    };
    const TTable* Table(const QString& AName) const;
    sqlite3_stmt* Borrow(const TTable& ATable, const QList<int>& AEqualColumns, QString& AError);
    void GiveBack(const TTable& ATable, const QList<int>& AEqualColumns, sqlite3_stmt* AStatement);

private:
    void DropStatements();

    TSqliteDb& FData;
    std::unique_ptr<TSqliteDb> FQueryDb;
    QList<TTable> FTables;
    TServerUser FUser;
    QHash<QString, QList<sqlite3_stmt*>> FIdle; // prepared for FUser, by table and constrained columns
};
