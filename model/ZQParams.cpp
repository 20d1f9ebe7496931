/*
 * Decides whether a user right passes a required right by looking the required right up in a fixed
 * table, each of whose rows lists every right that passes it. For example, HasRight("admin",
 * "standard") finds the STANDARD row, which lists ADMIN, and gives true.
 */
#include "model/ZQParams.h"

#include <QLocale>
#include <QStringList>

using namespace ZQParams;

bool HasRight(const QString& AUserRight, const QString& ARequiredRight)
{
    struct TRightRow
    {
        QString required;
        QStringList passing;
    };
    static const TRightRow RightTable[] = {
        {RightZQXTAdmin, {RightZQXTAdmin}},
        {RightZQXTEntwickler, {RightZQXTAdmin, RightZQXTEntwickler}},
        {RightZQXTInstaller, {RightZQXTAdmin, RightZQXTEntwickler, RightZQXTInstaller}},
        {RightZQXTAbrechnung, {RightZQXTAdmin, RightZQXTAbrechnung}},
        {RightAdmin, {RightZQXTAdmin, RightZQXTEntwickler, RightZQXTInstaller, RightAdmin}},
        {RightStandard, {RightZQXTAdmin, RightZQXTEntwickler, RightZQXTInstaller, RightAdmin, RightStandard}},
        {RightPraxisuser,
         {RightZQXTAdmin, RightZQXTEntwickler, RightZQXTInstaller, RightAdmin, RightStandard,
          RightPraxisuser}},
    };
    // Both names are upper-cased with the default locale before the lookup, so "Admin" and "ADMIN"
    // compare alike.
    const QLocale locale;
    const QString user = locale.toUpper(AUserRight);
    const QString required = locale.toUpper(ARequiredRight);
    for (const TRightRow& row : RightTable) {
        if (row.required == required)
            return row.passing.contains(user);
    }
    // A required right that matches no row passes nobody, whatever the user right is.
    return false;
}
