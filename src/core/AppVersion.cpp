#include "AppVersion.h"

QString AppVersion::VersionText(qint64 major, qint64 minor, qint64 patch)
{
    // QString::number never groups digits or follows the locale.
    return QStringLiteral("Version ") + QString::number(major) + QLatin1Char('.')
        + QString::number(minor) + QLatin1Char('.') + QString::number(patch);
}
