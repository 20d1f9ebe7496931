#pragma once

#include <QString>

// The sub-query of the ids of all files linked to a software product of the organisation AOrgaID.
QString GetOrgaFileIDsSQL(const QString& AOrgaID);
