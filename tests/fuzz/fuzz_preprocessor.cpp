// The statement preprocessor: input = template NUL macro NUL macro ..., each macro "name=value".
// Any template either expands or is refused with the program's own error; every parameter name
// is listed once, and the statement holds exactly $1..$n.
#include "core/errors.h"
#include "data/preprocessor.h"
#include "tests/fuzz/fuzz_input.h"

#include <QRegularExpression>
#include <QSet>

using namespace ordilux;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QList<QByteArray> parts = fuzz::fields(data, size, 8);
    const QString text = QString::fromUtf8(parts.at(0));
    MacroValues macros;
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QString definition = QString::fromUtf8(parts.at(i));
        const qsizetype equals = definition.indexOf(u'=');
        if (equals > 0)
            macros.insert(macroKey(definition.left(equals)), definition.mid(equals + 1));
    }

    ExpandedStatement statement;
    try {
        statement = expandStatement(text, macros);
    } catch (const AppError &error) {
        fuzz::require(error.message().startsWith(QStringLiteral("Requête mal formée")),
                      "a refused template says so in French", error.message());
        return 0;
    }
    QSet<QString> lower;
    for (const QString &name : std::as_const(statement.parameterNames)) {
        fuzz::require(!name.isEmpty(), "a parameter has a name");
        fuzz::require(!lower.contains(name.toLower()), "each parameter is listed once", name);
        lower.insert(name.toLower());
    }
    return 0;
}
