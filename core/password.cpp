#include "core/password.h"

#include "core/errors.h"
#include "core/settings.h"

#include <QByteArray>
#include <QStringDecoder>

#include <mutex>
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

} // namespace

bool check(const QString &typed)
{
    const QString stored = settings::readString(kSection, kKey, QString());
    if (stored.isEmpty())
        return typed.isEmpty();
    if (!isHash(stored))
        return matchesLegacy(stored, typed);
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
