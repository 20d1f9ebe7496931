/*
 * Serialises the program information record as JSON, each field under its member name in
 * declaration order, with the start time formatted by JsonDateText.
 */
#include "update/ExeInfo.h"

#include "platform/json/JsonRecord.h"

QString TExeName::ToJsonText() const
{
    TJsonRecordWriter writer;
    writer.add(u"FExename", FExename);
    writer.add(u"FLastStarted", JsonDateText(FLastStarted));
    writer.add(u"FVersion", FVersion);
    writer.add(u"FComputername", FComputername);
    writer.add(u"FUsername", FUsername);
    writer.add(u"FOperatingSystem", FOperatingSystem);
    writer.add(u"FPathFileInf", FPathFileInf);
    return writer.text();
}
