// libFuzzer target: any bytes as the content of "PLXConfig.conf" and "proxy.config": decoded as the files
// are, decrypted, then the records read from what that gives, and from the decoded text as it is.
#include "config/CryptTools.h"
#include "config/MyProxyConf.h"
#include "config/SettingsFile.h"
#include "config/ZQCConfig.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* AData, std::size_t ASize)
{
    const QString content =
        SettingsFile::decode(QByteArray(reinterpret_cast<const char*>(AData), qsizetype(ASize)));
    for (const QString& text : {CryptTools::ZQEntschluesseln(content), content}) {
        TZQCConfigFile::FromJsonText(text);
        TMyProxyConf::FromJsonText(text);
    }
    return 0;
}
