/*
 * Reads the proxy from the environment, reduces it to host and port, and hands proxy and login to
 * GDAL as configuration options.
 */
#include "app/ProxySettings.h"

#include <cpl_conv.h>

#include <QByteArray>

QString ProxyServerOfUrl(const QString& value)
{
    QString text = value.trimmed();
    if (const int scheme = int(text.indexOf(QLatin1String("://"))); scheme >= 0) text = text.mid(scheme + 3);
    // A login in the variable is not shown as part of the address.
    if (const int at = int(text.lastIndexOf(QLatin1Char('@'))); at >= 0) text = text.mid(at + 1);
    while (text.endsWith(QLatin1Char('/'))) text.chop(1);
    return text;
}

QString SystemProxyServer()
{
    // The first variable that is not blank wins.
    for (const char* name : {"https_proxy", "HTTPS_PROXY", "http_proxy", "HTTP_PROXY"}) {
        const QByteArray value = qgetenv(name);
        if (!value.trimmed().isEmpty()) return ProxyServerOfUrl(QString::fromLocal8Bit(value));
    }
    return {};
}

void ApplyProxySettings(const QString& server, const QString& user, const QString& password)
{
    // A null value unsets the option.
    CPLSetConfigOption("GDAL_HTTP_PROXY", server.isEmpty() ? nullptr : server.toUtf8().constData());
    const QByteArray login = (user + QLatin1Char(':') + password).toUtf8();
    CPLSetConfigOption("GDAL_HTTP_PROXYUSERPWD", user.isEmpty() ? nullptr : login.constData());
}
