/*
 * Converts a value to what a column of a given field type stores, and renames field names that
 * collide regardless of case.
 */
#include "platform/data/FieldDef.h"

#include <QDateTime>
#include <QStringList>
#include <limits>

QVariant ConvertToFieldType(const QVariant& AValue, TFieldType AType)
{
    // Invalid and null values stay null for every type.
    if (!AValue.isValid() || AValue.isNull())
        return {};
    // The table is indexed by TFieldType in the order Text, Integer, Boolean, DateTime; a value
    // already of the stored type comes back unchanged.
    static constexpr int StoredType[] = {QMetaType::QString, QMetaType::Int, QMetaType::Bool,
                                         QMetaType::QDateTime};
    if (AValue.typeId() == StoredType[int(AType)])
        return AValue;
    switch (AType) {
    case TFieldType::Text:
        return AValue.typeId() == QMetaType::QDateTime ? AValue.toDateTime().toString(Qt::ISODateWithMs)
                                                       : AValue.toString();
    case TFieldType::Integer: {
        // A number beyond 32 bits is no value of the column (QVariant::toInt would cut it).
        bool ok = false;
        const qint64 number = AValue.toLongLong(&ok);
        return ok && number >= std::numeric_limits<qint32>::min() &&
                       number <= std::numeric_limits<qint32>::max()
                   ? QVariant(qint32(number))
                   : QVariant();
    }
    case TFieldType::Boolean:
        // Text gives true only for "true" in any case or for "1", so "yes" gives false.
        if (AValue.typeId() == QMetaType::QString)
            return AValue.toString().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ||
                   AValue.toString() == QLatin1String("1");
        return AValue.toBool();
    case TFieldType::DateTime: {
        const QDateTime moment = AValue.typeId() == QMetaType::QDateTime
                                     ? AValue.toDateTime()
                                     : QDateTime::fromString(AValue.toString(), Qt::ISODateWithMs);
        return moment.isValid() ? QVariant(moment) : QVariant();
    }
    }
    return {};
}

void MakeFieldNamesUnique(TFieldDefs& AFields)
{
    QStringList taken;
    for (TFieldDef& field : AFields) {
        QString name = field.name;
        // A taken name gets the first free suffix: Name, name, Name become Name, name_1, Name_2.
        for (int suffix = 1; taken.contains(name, Qt::CaseInsensitive); ++suffix)
            name = field.name + QLatin1Char('_') + QString::number(suffix);
        field.name = name;
        taken << name;
    }
}
