// The login password as the settings file keeps it: Argon2id hashes written by the program, the
// older Base64 values still accepted, and values that are neither.
#include "core/errors.h"
#include "core/password.h"
#include "core/settings.h"

#include <QDir>
#include <gtest/gtest.h>
#include <sodium.h>

namespace password = ordilux::password;
namespace settings = ordilux::settings;

namespace {

const QString kSection = QStringLiteral("PARAMETRES");
const QString kKey = QStringLiteral("PASSWORD");

QString storedValue()
{
    return settings::readString(kSection, kKey, QStringLiteral("<absent>"));
}

class Password : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QDir(settings::folderPath()).removeRecursively();
        settings::createFolder();
    }
    void TearDown() override { QDir(settings::folderPath()).removeRecursively(); }
};

TEST_F(Password, NoStoredValueIsTheEmptyPassword)
{
    EXPECT_TRUE(password::check(QString()));
    EXPECT_FALSE(password::check(QStringLiteral(" ")));
    EXPECT_FALSE(password::needsRestoring());

    settings::writeString(kSection, kKey, QString());
    EXPECT_TRUE(password::check(QString()));
    EXPECT_FALSE(password::check(QStringLiteral("pharma")));
    EXPECT_FALSE(password::needsRestoring());
}

TEST_F(Password, StoredHashRoundTrip)
{
    password::store(QStringLiteral("Officine-2023"));
    const QString first = storedValue();
    EXPECT_TRUE(first.startsWith(QLatin1String("$argon2id$"))) << first.toStdString();
    EXPECT_FALSE(first.contains(QLatin1String("Officine")))
        << "the password must not be readable in the file";
    EXPECT_FALSE(password::needsRestoring());

    EXPECT_TRUE(password::check(QStringLiteral("Officine-2023")));
    EXPECT_FALSE(password::check(QStringLiteral("officine-2023")));
    EXPECT_FALSE(password::check(QStringLiteral("Officine-2023 ")));
    EXPECT_FALSE(password::check(QString()));

    // Salted: the same password stored again gives another value, and the new value is the one
    // checked at once.
    password::store(QStringLiteral("Officine-2023"));
    EXPECT_NE(storedValue(), first);
    password::store(QStringLiteral("éàù€"));
    EXPECT_TRUE(password::check(QStringLiteral("éàù€")));
    EXPECT_FALSE(password::check(QStringLiteral("Officine-2023")));

    // The empty password can be stored too.
    password::store(QString());
    EXPECT_TRUE(password::check(QString()));
    EXPECT_FALSE(password::check(QStringLiteral("x")));
}

struct LegacyCase
{
    const char *stored;
    const char *password; // UTF-8
};

class LegacyPassword : public Password, public ::testing::WithParamInterface<LegacyCase>
{
};

TEST_P(LegacyPassword, AcceptedAndFlaggedForRestoring)
{
    const LegacyCase &c = GetParam();
    settings::writeString(kSection, kKey, QString::fromLatin1(c.stored));
    const QString typed = QString::fromUtf8(c.password);

    EXPECT_TRUE(password::check(typed));
    const QString otherCase = typed.toUpper() == typed ? typed.toLower() : typed.toUpper();
    if (otherCase != typed) {
        EXPECT_FALSE(password::check(otherCase));
    }
    EXPECT_FALSE(password::check(typed + u'x'));
    EXPECT_TRUE(password::needsRestoring());

    // After the login the program stores the typed text again, as a hash.
    password::store(typed);
    EXPECT_FALSE(password::needsRestoring());
    EXPECT_TRUE(password::check(typed));
}

INSTANTIATE_TEST_SUITE_P(Cases, LegacyPassword,
                         ::testing::Values(LegacyCase{"YWJj", "abc"},        // no padding
                                           LegacyCase{"cGhhcm1h", "pharma"}, // 6 bytes
                                           LegacyCase{"cGhhcm0=", "pharm"},  // one "="
                                           LegacyCase{"T2ZmaWNpbmUtMjAyMw==", "Officine-2023"},
                                           LegacyCase{"w6lsaXNl", "\xC3\xA9lise"}, // UTF-8 "élise"
                                           LegacyCase{"Pz8/", "???"},              // "/" of the alphabet
                                           LegacyCase{"Pj4+", ">>>"},              // "+" of the alphabet
                                           LegacyCase{"MTIzNDU2Nzg5MDEyMzQ1Njc4OTA=",
                                                      "12345678901234567890"}));

class UnreadablePassword : public Password, public ::testing::WithParamInterface<const char *>
{
};

TEST_P(UnreadablePassword, NeverThrowsAndMatchesNothing)
{
    settings::writeString(kSection, kKey, QString::fromLatin1(GetParam()));
    for (const QString &typed : {QString(), QStringLiteral("abc"), QStringLiteral("ab"),
                                 QString::fromLatin1(GetParam()), QStringLiteral("\xFF\xFF\xFF")}) {
        bool matched = true;
        EXPECT_NO_THROW(matched = password::check(typed)) << typed.toStdString();
        EXPECT_FALSE(matched) << "stored " << GetParam() << ", typed " << typed.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, UnreadablePassword,
                         ::testing::Values("!!!!",            // not the Base64 alphabet
                                           "YWJ",             // not a multiple of four
                                           "YW=j",            // padding inside
                                           "YWJjZA=",         // padding short
                                           "////",            // bytes that are not UTF-8
                                           "YWJ jYWJ",        // blank inside
                                           "$argon2id$v=19$", // a broken hash
                                           "$argon2"));

// The settings file names the costs its hash is checked with. A hand-made hash asking for more
// memory or passes than storing a password writes would freeze every login: it matches nothing,
// even when it is the true hash of the password typed.
TEST_F(Password, HashAskingMoreThanStoreWritesMatchesNothing)
{
    ASSERT_GE(sodium_init(), 0);
    const auto hashWith = [](unsigned long long passes, size_t memory) {
        char hash[crypto_pwhash_STRBYTES];
        EXPECT_EQ(crypto_pwhash_str(hash, "pharma", 6, passes, memory), 0);
        return QString::fromLatin1(hash);
    };
    const QString written = hashWith(crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE);
    struct Case
    {
        const char *name;
        QString stored;
    };
    const Case refused[] = {
        {"one pass more",
         hashWith(crypto_pwhash_OPSLIMIT_INTERACTIVE + 1, crypto_pwhash_MEMLIMIT_INTERACTIVE)},
        {"1 KiB more",
         hashWith(crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE + 1024)},
        // What was found in the wild: 512 MiB and ten passes, seconds and hundreds of MB per try.
        {"512 MiB, t=10",
         QString(written).replace(QStringLiteral("m=65536,t=2,"), QStringLiteral("m=524288,t=10,"))},
        {"two lanes", QString(written).replace(QStringLiteral(",p=1$"), QStringLiteral(",p=2$"))},
    };
    ASSERT_TRUE(written.contains(QStringLiteral("$m=65536,t=2,p=1$"))) << written.toStdString();
    for (const Case &c : refused) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.stored, written);
        settings::writeString(kSection, kKey, c.stored);
        EXPECT_FALSE(password::check(QStringLiteral("pharma")));
    }
    settings::writeString(kSection, kKey, written);
    EXPECT_TRUE(password::check(QStringLiteral("pharma"))) << "the costs storing writes are accepted";
}

TEST_F(Password, StoreReportsUnwritableFile)
{
    QDir(settings::folderPath()).removeRecursively();
    EXPECT_THROW(password::store(QStringLiteral("pharma")), ordilux::SettingsWriteError);
    EXPECT_TRUE(password::check(QString())) << "nothing was written";
}

} // namespace
