/*
 * Builds the SQL that selects the ids of files linked to any software of one organisation; AOrgaID
 * goes into the text as it is.
 */
#include "server/OrgaFileQuery.h"

#include "model/ZQParams.h"

using namespace ZQParams;

QString GetOrgaFileIDsSQL(const QString& AOrgaID)
{
    return QStringLiteral("SELECT f.id FROM ") + TableFilename + QStringLiteral(" f, ") +
           TableConsoftwarefilename + QStringLiteral(" sf, ") + TableConorgasoftware +
           QStringLiteral(
               " os WHERE (f.id=sf.filename_id AND sf.software_id=os.software_id AND os.orga_id = ") +
           AOrgaID + QStringLiteral(" )");
}
