#pragma once
// What the benchmarks read from their environment: the server of scripts/pg.sh (DIR/env).
#include <QString>
#include <cstdio>
#include <cstdlib>

namespace ordilux::bench {

// The variable's value; ends the benchmark with a hint when it is missing.
inline QString requiredEnv(const char *name)
{
    const QString value = qEnvironmentVariable(name);
    if (value.isEmpty()) {
        std::fprintf(stderr, "%s n'est pas défini : sourcez DIR/env (scripts/pg.sh, scripts/load-demo.sh)\n",
                     name);
        std::exit(2);
    }
    return value;
}

} // namespace ordilux::bench
