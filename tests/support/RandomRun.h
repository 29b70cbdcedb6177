#pragma once

#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <algorithm>

// The seed and length of a seeded random test, and how its failure is told. Every run prints
// its seed; VEXLOR_RANDOM_SEED=<seed> replays a run and VEXLOR_RANDOM_STEPS=<n> sets its length.
struct RandomRun
{
    quint32 seed = 0;
    int steps = 0;

    static RandomRun fromEnvironment(int defaultSteps)
    {
        const auto number = [](const char *name, quint32 fallback) {
            bool ok = false;
            const quint32 value = qEnvironmentVariable(name).toUInt(&ok);
            return ok ? value : fallback;
        };
        RandomRun run;
        run.seed = number("VEXLOR_RANDOM_SEED", QRandomGenerator::global()->generate());
        run.steps = int(number("VEXLOR_RANDOM_STEPS", quint32(defaultSteps)));
        qInfo("seed %u, %d steps (replay: VEXLOR_RANDOM_SEED=%u)", run.seed, run.steps, run.seed);
        return run;
    }

    // The failure with the seed, the step it came at and the last `shown` steps before it.
    QString failureReport(const QString &failure, const QStringList &done, int shown) const
    {
        const QStringList last = done.mid(std::max<qsizetype>(0, done.size() - shown));
        return QStringLiteral("seed %1, step %2: %3\nreplay with VEXLOR_RANDOM_SEED=%1 "
                              "VEXLOR_RANDOM_STEPS=%2; the last steps:\n  %4")
            .arg(seed)
            .arg(done.size())
            .arg(failure, last.join(QStringLiteral("\n  ")));
    }
};
