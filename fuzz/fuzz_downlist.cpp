// libFuzzer target: any bytes as the body of "Down.json": read into the download list (a refusal is an
// EZQError), and a list that was read is written and read back.
#include "download/DownList.h"
#include "util/ZQError.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* AData, std::size_t ASize)
{
    std::unique_ptr<TZQDirectDownloadFileList> list;
    try {
        list = TZQDirectDownloadFileList::FromJsonText(
            QString::fromUtf8(reinterpret_cast<const char*>(AData), qsizetype(ASize)));
    } catch (const EZQError&) {
        return 0;
    }
    // What the writer makes of a list must read back, without an error.
    try {
        if (list && !TZQDirectDownloadFileList::FromJsonText(list->ToJsonText()))
            __builtin_trap();
    } catch (const EZQError&) {
        __builtin_trap();
    }
    return 0;
}
