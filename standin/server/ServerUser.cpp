/*
 * Decides what a user's rights value grants. IsStaff and Reaches compare the rights string exactly
 * against fixed name lists, so it must already be in the upper-case form that CanonicalRight makes
 * from a stored value.
 */
#include "standin/server/ServerUser.h"

#include "model/ZQParams.h"

#include <QStringList>

namespace {

const QStringList& StaffRights()
{
    using namespace ZQParams;
    static const QStringList rights = {RightZQXTAdmin, RightZQXTEntwickler, RightZQXTInstaller,
                                       RightZQXTAbrechnung};
    return rights;
}

} // namespace

bool TServerUser::IsStaff() const
{
    return StaffRights().contains(rights);
}

bool TServerUser::Reaches(const QString& ARequired) const
{
    // From the lowest to the highest; ZQXTABRECHNUNG stands beside the chain, reached by ZQXTADMIN only.
    static const QStringList chain = {"PRAXISUSER",    "STANDARD",       "ADMIN",
                                      "ZQXTINSTALLER", "ZQXTENTWICKLER", "ZQXTADMIN"};
    if (ARequired == QLatin1String("ZQXTABRECHNUNG"))
        return rights == ARequired || rights == QLatin1String("ZQXTADMIN");
    const qsizetype required = chain.indexOf(ARequired);
    // A right outside the chain, empty or ZQXTABRECHNUNG, has index -1 and reaches nothing here;
    // ADMIN (index 2) reaches STANDARD (index 1) but not ZQXTINSTALLER (index 3).
    return required >= 0 && chain.indexOf(rights) >= required;
}

QString CanonicalRight(const QString& AStored)
{
    using namespace ZQParams;
    static const QStringList rights = StaffRights() + QStringList{RightAdmin, RightStandard, RightPraxisuser};
    for (const QChar c : AStored) {
        if (c.unicode() > 127)
            return {};
    }
    // ASCII only: no locale and no Unicode folding.
    const QString upper = QString::fromLatin1(AStored.toLatin1().toUpper());
    return rights.contains(upper) ? upper : QString();
}
