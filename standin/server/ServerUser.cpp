#include "standin/server/ServerUser.h"

#include "pages/ZQParams.h"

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
