/*
 * Checks that a keyword signal keeps its four whole numbers through JSON, that decoding refuses
 * values outside their type or range, and that equal signals count as one in a QSet. Refusals
 * arrive as JsonDecodeError, whose path must name the offending key.
 */
#include "Services/AppleAdsKeywordSignal.h"

#include "Support/Json.h"

#include <QJsonDocument>
#include <QSet>

#include <gtest/gtest.h>

using namespace Velmora::Services;

TEST(AppleAdsKeywordSignal, JsonCarriesTheFourFiguresUnderTheirNames)
{
    const AppleAdsKeywordSignal signal{1200, 35, 7, 64};
    const QJsonObject json = signal.toJson();
    EXPECT_EQ(json, (QJsonObject{{"impressions", 1200}, {"taps", 35}, {"installs", 7}, {"exposureScore", 64}}));
    // Goes through real JSON text, so the numbers are parsed again and not merely handed over in
    // memory.
    const QJsonObject reread = QJsonDocument::fromJson(QJsonDocument(json).toJson()).object();
    EXPECT_EQ(AppleAdsKeywordSignal::fromJson(reread), signal);
}

TEST(AppleAdsKeywordSignal, MalformedJsonIsRefusedNamingTheKey)
{
    const QJsonObject good{{"impressions", 10}, {"taps", 2}, {"installs", 1}, {"exposureScore", 50}};
    struct Case { const char *key; QJsonValue value; };
    const Case cases[] = {
        {"taps", QJsonValue()},                     // null
        {"installs", QJsonValue("1")},              // text, not a number
        {"impressions", QJsonValue(2.5)},           // not whole
        {"impressions", QJsonValue(-1)},            // negative
        {"exposureScore", QJsonValue(101)},         // above the scale
    };
    for (const Case &c : cases) {
        // Each case starts from a fresh valid copy and replaces one key, so only that key can
        // cause the refusal.
        QJsonObject bad = good;
        bad.insert(QString::fromLatin1(c.key), c.value);
        try {
            AppleAdsKeywordSignal::fromJson(bad);
            ADD_FAILURE() << "accepted bad " << c.key;
        } catch (const Velmora::Support::JsonDecodeError &error) {
            EXPECT_EQ(error.path, QString::fromLatin1(c.key));
        }
    }
    QJsonObject missing = good;
    missing.remove("exposureScore");
    EXPECT_THROW(AppleAdsKeywordSignal::fromJson(missing), Velmora::Support::JsonDecodeError);
}

TEST(AppleAdsKeywordSignal, EqualSignalsHashAlike)
{
    // The repeated signal collapses, leaving 3. The last one has the first one's numbers in
    // reverse and must stay separate.
    QSet<AppleAdsKeywordSignal> set{{10, 2, 1, 50}, {10, 2, 1, 50}, {10, 2, 1, 51}, {50, 1, 2, 10}};
    EXPECT_EQ(set.size(), 3);
    EXPECT_TRUE(set.contains({10, 2, 1, 51}));
}
