#pragma once

#include "util/ZQError.h"

#include <QString>
#include <QVariant>
#include <sqlite3.h>

// A statement that SQLite refused, with its primary result code (SQLITE_CONSTRAINT, …).
class ESqliteError : public EZQError
{
public:
    ESqliteError(const QString& AMessage, int ACode) : EZQError(AMessage), FCode(ACode) {}
    int Code() const { return FCode; }

private:
    int FCode;
};

// A thin owner of an SQLite connection and its statements, used by the one thread that opened it; every
// failure throws EZQError with SQLite's text.
class TSqliteDb
{
public:
    explicit TSqliteDb(const QString& APath);
    ~TSqliteDb();
    TSqliteDb(const TSqliteDb&) = delete;
    TSqliteDb& operator=(const TSqliteDb&) = delete;

    sqlite3* Handle() const { return FDb; }
    void Exec(const QString& ASql);
    qint64 LastInsertId() const { return sqlite3_last_insert_rowid(FDb); }
    QString ErrorText() const { return QString::fromUtf8(sqlite3_errmsg(FDb)); }

private:
    sqlite3* FDb = nullptr;
};

class TSqliteStatement
{
public:
    TSqliteStatement(TSqliteDb& ADb, const QString& ASql);
    // Takes a statement prepared elsewhere.
    TSqliteStatement(TSqliteDb& ADb, sqlite3_stmt* AStatement) : FDb(ADb), FStatement(AStatement) {}
    ~TSqliteStatement();
    TSqliteStatement(const TSqliteStatement&) = delete;
    TSqliteStatement& operator=(const TSqliteStatement&) = delete;

    // Binds AValue to the parameter at AIndex (from 1): null, integer, boolean as 0/1, date and time as ISO
    // text, anything else as text.
    void Bind(int AIndex, const QVariant& AValue);
    // True while there is a row.
    bool Step();
    void Reset();

    int ColumnCount() const { return sqlite3_column_count(FStatement); }
    QVariant Value(int AColumn) const;
    qint64 Integer(int AColumn) const { return sqlite3_column_int64(FStatement, AColumn); }
    QString Text(int AColumn) const;
    sqlite3_stmt* Handle() const { return FStatement; }

private:
    TSqliteDb& FDb;
    sqlite3_stmt* FStatement = nullptr;
};
