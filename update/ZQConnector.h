#pragma once

#include "update/MyProxyConf.h"

// The product update object: looks for a newer version of the program at every start.
class TZQConnector
{
public:
    // True when a newer program was handed to the updater and the window must not set itself up.
    bool UpdateAvailable();
    // The proxy settings for downloads and the server connection.
    const TMyProxyConf& getTProxySettings() const { return FMyProxy; }

private:
    TMyProxyConf FMyProxy;
};

// The version-information folder below the update folder.
inline constexpr char VersionFolderName[] = "ZQVersions";
