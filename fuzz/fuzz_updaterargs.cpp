// libFuzzer target: any bytes as the updater's parameter text, either form; a task that was read from the
// JSON form is written again and must read back the same.
#include "update/UpdaterParams.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* AData, std::size_t ASize)
{
    const std::optional<TUpdaterTask> task =
        ParseUpdaterCommandLine(QString::fromUtf8(reinterpret_cast<const char*>(AData), qsizetype(ASize)));
    if (task && task->json) {
        const QString again = QLatin1String(UpdaterJsonPrefix) +
                              QString::fromLatin1(task->params.ToJsonText().toUtf8().toBase64());
        const std::optional<TUpdaterTask> reread = ParseUpdaterCommandLine(again);
        if (!reread || reread->params.ToJsonText() != task->params.ToJsonText())
            __builtin_trap();
    }
    return 0;
}
