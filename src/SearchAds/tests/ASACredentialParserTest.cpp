#include "SearchAds/ASACredentialParser.h"

#include <gtest/gtest.h>

using namespace Velmora::SearchAds;

namespace {

const QString clientId = QStringLiteral("SEARCHADS.aaaaaaaa-1111-2222-3333-444444444444");
const QString teamId = QStringLiteral("SEARCHADS.bbbbbbbb-5555-6666-7777-888888888888");
const QString keyId = QStringLiteral("cccccccc-9999-aaaa-bbbb-cccccccccccc");

QString dashed(QString id, char16_t dash)
{
    return id.replace(u'-', QChar(dash));
}

} // namespace

TEST(ASACredentialParserTest, IdsAreFoundByLabelThenByShape)
{
    const std::optional<ParsedCredentials> none;
    const ParsedCredentials expected{clientId, teamId, keyId};
    const ParsedCredentials swapped{teamId, clientId, keyId};
    const struct {
        const char *name;
        QString text;
        std::optional<ParsedCredentials> parsed;
    } cases[] = {
        {"Apple's labelled block", QStringLiteral("Client ID\n%1\nTeam ID\n%2\nKey ID\n%3").arg(clientId, teamId, keyId),
         expected},
        {"labels in another order",
         QStringLiteral("Key ID: %3\nTeam ID: %2\nClient ID: %1").arg(clientId, teamId, keyId), expected},
        {"labels as code names", QStringLiteral("client_id=%1 teamId=%2 Key-ID %3").arg(clientId, teamId, keyId),
         expected},
        {"unlabelled, in Apple's order", QStringLiteral("%1 %2 %3").arg(clientId, teamId, keyId), expected},
        {"unlabelled with the prefixed ids swapped", QStringLiteral("%2 %1 %3").arg(clientId, teamId, keyId), swapped},
        {"labels win over positions", QStringLiteral("Team ID %2\nClient ID %1\nKey ID %3").arg(clientId, teamId, keyId),
         expected},
        {"one prefixed id fills client and team", QStringLiteral("%1\n%2").arg(clientId, keyId),
         ParsedCredentials{clientId, clientId, keyId}},
        {"a label without a value takes the next id",
         QStringLiteral("Client ID\nTeam ID %1\nKey ID %2").arg(teamId, keyId), ParsedCredentials{teamId, teamId, keyId}},
        {"en and em dashes, non-breaking hyphens and no-break spaces",
         QStringLiteral("Client\u00a0ID\u00a0%1\nTeam ID %2\nKey ID %3")
             .arg(dashed(clientId, u'\u2013'), dashed(teamId, u'\u2014'), dashed(keyId, u'\u2011')),
         expected},
        {"a lower-case prefix is not part of the id",
         QStringLiteral("Client ID searchads.%1\nTeam ID %2\nKey ID %3").arg(keyId, teamId, keyId),
         ParsedCredentials{keyId, teamId, keyId}},
        {"a lower-case prefix leaves no prefixed id", QStringLiteral("searchads.%1 %2").arg(keyId, keyId), none},
        {"two of three", QStringLiteral("Client ID %1\nTeam ID %2").arg(clientId, teamId), none},
        {"a short uuid", QStringLiteral("%1 %2 cccccccc-9999-aaaa-bbbb-ccccccccccc").arg(clientId, teamId), none},
        {"whitespace", QStringLiteral(" \n\t"), none},
        {"empty", QString(), none},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parseCredentials(c.text), c.parsed);
    }
}

TEST(ASACredentialParserTest, BareUuidsAreNotTakenFromInsideOtherWords)
{
    // The uuid of a prefixed id, or one glued to a word (also a non-Latin one), is not a bare id.
    EXPECT_TRUE(regexMatches(QStringLiteral("(?<![\\w.-])[0-9a-f]{8}-[0-9a-f]{4}"),
                             QStringLiteral("SEARCHADS.aaaaaaaa-1111 xaaaaaaaa-1111 \u00e9aaaaaaaa-1111"))
                    .isEmpty());
    EXPECT_EQ(regexMatches(QStringLiteral("[0-9]+"), QStringLiteral("a1b22c333")),
              QStringList({QStringLiteral("1"), QStringLiteral("22"), QStringLiteral("333")}));
    EXPECT_TRUE(regexMatches(QStringLiteral("(unclosed"), QStringLiteral("(unclosed")).isEmpty());
    EXPECT_EQ(labelledId(QStringLiteral("key"), QStringLiteral("Key ID none here")), std::nullopt);
    EXPECT_EQ(labelledId(QStringLiteral("client"), QStringLiteral("the clientele id %1").arg(keyId)), std::nullopt)
        << "letters between the label and \"id\" make another word";
}
