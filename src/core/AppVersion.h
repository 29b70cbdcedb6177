#pragma once

#include <QString>
#include <QtGlobal>

// Vexlor's version data, in one place for the application object and the about window.
struct AppVersion
{
    static constexpr qint64 Major = 1;
    static constexpr qint64 Minor = 2;
    static constexpr qint64 Patch = 0;
    static constexpr qint64 NonRelease = 86;
    static constexpr qint64 Stage = 3;

    static inline const QString Description = QStringLiteral("A simple Base64 en-/decode utility.");
    static inline const QString Notice = QStringLiteral(
        "Copyright \u00a9 2026 The Vexlor developers\nGNU General Public License v3 or later");
    static inline const QString SecondText;

    // "Version <major>.<minor>.<patch>", each number in plain decimal digits whatever the
    // locale, so 1, 12, 0 reads "Version 1.12.0".
    static QString VersionText(qint64 major, qint64 minor, qint64 patch);
};
