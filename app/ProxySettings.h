#pragma once
// The proxy server of the system and the login the user gave for it, handed
// to the program's network access (GDAL's HTTP reads of remote data).
#include <QString>

// "host:port" of the system's proxy: the environment's https_proxy, else
// http_proxy (either case), without scheme, login and trailing slash; empty
// when there is none.
QString SystemProxyServer();
// The text above as it reads from one variable's value.
QString ProxyServerOfUrl(const QString& value);
// Sets the proxy, "user:password" when a user is given, for remote reads
// from now on; an empty server or user clears that part.
void ApplyProxySettings(const QString& server, const QString& user, const QString& password);
