#include "core/password.h"

#include "core/errors.h"
#include "core/settings.h"

#include <QByteArray>
#include <QStringDecoder>
#include <QStringList>

#include <mutex>
#include <optional>
#include <sodium.h>

namespace ordilux::password {

namespace {

const QString kSection = QStringLiteral("PARAMETRES");
const QString kKey = QStringLiteral("PASSWORD");

bool isHash(const QString &stored)
{
    return stored.startsWith(QLatin1String("$argon2"));
}

void initSodium()
{
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] { ready = sodium_init() >= 0; });
    if (!ready)
        throw AppError(QStringLiteral("La bibliothèque de chiffrement ne peut pas être initialisée."));
}

// The typed text as UTF-8 bytes, wiped from memory when it goes out of scope.
class SecretBytes
{
public:
    explicit SecretBytes(const QString &text) : m_bytes(text.toUtf8()) {}
    ~SecretBytes() { sodium_memzero(m_bytes.data(), size_t(m_bytes.size())); }
    SecretBytes(const SecretBytes &) = delete;
    SecretBytes &operator=(const SecretBytes &) = delete;
    const char *data() const { return m_bytes.constData(); }
    unsigned long long size() const { return static_cast<unsigned long long>(m_bytes.size()); }

private:
    QByteArray m_bytes;
};

// The older form: Base64 of the UTF-8 bytes. Anything that is not strictly that (bad alphabet,
// missing padding, bytes that are not UTF-8) matches no typed text.
bool matchesLegacy(const QString &stored, const QString &typed)
{
    if (stored.size() % 4 != 0)
        return false;
    const auto decoded = QByteArray::fromBase64Encoding(
        stored.toLatin1(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return false;
    QStringDecoder toUtf16(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = toUtf16(*decoded);
    if (toUtf16.hasError())
        return false;
    return text == typed;
}

// The costs a stored hash names, "$argon2id$v=19$m=65536,t=2,p=1$salt$hash". The verification
// runs with them, so a hand-made hash asking for gigabytes or many passes would freeze every
// login: a hash asking for more than storing a password writes matches nothing.
bool costsWithinWhatStoreWrites(const QString &stored)
{
    const QStringList fields = stored.split(u'$');
    // "", "argon2id", "v=19", "m=...,t=...,p=...", salt, hash
    if (fields.size() != 6 || (fields.at(1) != u"argon2id" && fields.at(1) != u"argon2i"))
        return false;
    const QStringList costs = fields.at(3).split(u',');
    if (costs.size() != 3)
        return false;
    const auto cost = [&](int index, QLatin1String name) -> std::optional<qulonglong> {
        const QString &item = costs.at(index);
        if (!item.startsWith(name) || item.size() > name.size() + 12)
            return std::nullopt;
        bool ok = false;
        const qulonglong value = QStringView(item).mid(name.size()).toULongLong(&ok, 10);
        return ok ? std::optional(value) : std::nullopt;
    };
    const auto memoryKiB = cost(0, QLatin1String("m="));
    const auto passes = cost(1, QLatin1String("t="));
    const auto lanes = cost(2, QLatin1String("p="));
    return memoryKiB && passes && lanes && *memoryKiB <= crypto_pwhash_MEMLIMIT_INTERACTIVE / 1024 &&
           *passes <= crypto_pwhash_OPSLIMIT_INTERACTIVE && *lanes == 1;
}

} // namespace

bool check(const QString &typed)
{
    const QString stored = settings::readString(kSection, kKey, QString());
    if (stored.isEmpty())
        return typed.isEmpty();
    if (!isHash(stored))
        return matchesLegacy(stored, typed);
    if (!costsWithinWhatStoreWrites(stored))
        return false;
    try {
        initSodium();
    } catch (const AppError &) {
        return false;
    }
    const QByteArray hash = stored.toLatin1();
    const SecretBytes secret(typed);
    return crypto_pwhash_str_verify(hash.constData(), secret.data(), secret.size()) == 0;
}

void store(const QString &newPassword)
{
    initSodium();
    char hash[crypto_pwhash_STRBYTES];
    {
        const SecretBytes secret(newPassword);
        if (crypto_pwhash_str(hash, secret.data(), secret.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                              crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
            throw AppError(QStringLiteral("Mémoire insuffisante pour protéger le mot de passe."));
    }
    settings::writeString(kSection, kKey, QString::fromLatin1(hash));
}

bool needsRestoring()
{
    const QString stored = settings::readString(kSection, kKey, QString());
    return !stored.isEmpty() && !isHash(stored);
}

} // namespace ordilux::password
