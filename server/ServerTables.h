#pragma once

#include "platform/data/FieldDef.h"

#include <QList>
#include <QString>

// The server tables the client mirrors: their names as the server spells them and their columns.
struct TServerTableDef
{
    QString name;
    TFieldDefs fields;
    bool filterIgnoresCase = false;
    bool keepsChangeLog = true;

    // The column of that name, case ignored; null when the table has none.
    const TFieldDef* Field(const QString& AName) const;
};

// All of them, in the data module's order.
const QList<TServerTableDef>& ServerTableDefs();
// The definition of the table of that name, case ignored; null when there is none.
const TServerTableDef* FindServerTableDef(const QString& AName);

// The in-memory table's name for a server table ("mt" + name).
inline QString MemTableName(const QString& ATableName)
{
    return QStringLiteral("mt") + ATableName;
}

// The server table's name for an in-memory table: without the "mt" in front (any case), and only that one.
inline QString ServerTableName(const QString& AMemTableName)
{
    return AMemTableName.startsWith(QLatin1String("mt"), Qt::CaseInsensitive) ? AMemTableName.mid(2)
                                                                              : AMemTableName;
}
