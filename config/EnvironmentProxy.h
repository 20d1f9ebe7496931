#pragma once

#include "config/MyProxyConf.h"

#include <QUrl>

// The proxy that the environment names for AUrl, as programs on Debian read it: "https_proxy" for https
// addresses and "http_proxy" for http ones (the lower-case name first, then the upper-case one), with the
// user and password of the proxy's address; no proxy (an empty host) for a host that "no_proxy" lists ("*",
// a name, a domain with or without its leading dot, an address; ports aside).
TMyProxyConf EnvironmentProxyFor(const QUrl& AUrl);

// The proxy for AUrl: the one "proxy.config" sets, when it sets one; else the environment's.
TMyProxyConf EffectiveProxy(const TMyProxyConf& AConfigured, const QUrl& AUrl);
