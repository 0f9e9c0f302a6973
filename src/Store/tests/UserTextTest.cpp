// Texts a user can type or paste, wherever they are stored or sent: each gives a clear refusal or
// a sane result, and whatever is stored reads back exactly (from a fresh open of the files).
#include "StoreFixture.h"

#include "Services/iTunesError.h"
#include "Store/KeywordListText.h"
#include "Support/testing/SyncWait.h"

using namespace Velmora;
using Store::Testing::StoreFixture;

namespace {

// The name labels a failure through SCOPED_TRACE, since many of the texts can't be read in test
// output.
struct Typed
{
    const char *name;
    QString text;
};

// The last text has a NUL inside. QStringLiteral takes its length from the literal, so the text
// goes on after it, and a step that handled it as a C string would lose the end.
QList<Typed> typedTexts()
{
    return {
        {"empty", QString()},
        {"only spaces", QStringLiteral("   \t  ")},
        {"10,000 characters", QString(10000, u'k')},
        {"emoji with modifiers", QStringLiteral("👩🏽‍💻 habit 👍🏿 🏳️‍🌈")},
        {"right to left", QStringLiteral("متتبع العادات \u200Fיומן")},
        {"control characters", QStringLiteral("habit\u0001\u0007 tracker\u001B[31m red\u0000nul")},
    };
}

class UserTextTest : public StoreFixture
{
protected:
    // The workspace as a fresh start reads it from disk.
    std::unique_ptr<Model::ModelContainer> reopened()
    {
        // The fixture's own container stays open meanwhile, so this second one shows only what has
        // been saved, not changes that are still in memory.
        QString error;
        auto again = Model::ModelContainer::open(dir.filePath(QStringLiteral("workspace.sqlite")), &error);
        EXPECT_TRUE(again) << error.toStdString();
        return again;
    }

    // The object belongs to the container passed in, which must outlive the returned pointer.
    static Model::Keyword *keywordWithId(Model::ModelContainer &container, Model::PersistentId id)
    {
        return container.mainContext()->object<Model::Keyword>(id);
    }
};

} // namespace

// All texts go to the same app, so each count also relies on no phrase having been added by an
// earlier text.
TEST_F(UserTextTest, KeywordsTagsAndNotesReadBackExactlyWhateverWasTyped)
{
    Model::TrackedApp *app = addApp(1);
    Store::AppStore &appStore = makeStore();
    Model::Keyword *noted = addKeyword(app, QStringLiteral("noted"));
    for (const Typed &typed : typedTexts()) {
        SCOPED_TRACE(typed.name);
        const int added = appStore.addKeywords(typed.text, app, false);
        // Phrases over 100 characters are refused (with a message); the rest are added.
        QStringList expected = Store::parseKeywordList(typed.text);
        // size() counts UTF-16 units, not visible characters: an emoji with modifiers uses up
        // several of the 100.
        expected.removeIf([](const QString &phrase) { return phrase.size() > 100; });
        EXPECT_EQ(added, expected.size());
        for (const QString &phrase : expected)
            EXPECT_FALSE(phrase.trimmed().isEmpty()) << "a blank keyword was added";

        // Must succeed for blank texts too. The tag is later compared with what memory holds, so
        // it may be stored in a changed form.
        ASSERT_TRUE(appStore.addTag(typed.text, {noted}));
        noted->setNotes(typed.text);
        ASSERT_TRUE(appStore.save());

        auto again = reopened();
        // Includes the keywords of earlier rounds, so damage done to them by a later save shows up
        // as well.
        for (Model::Keyword *keyword : app->keywords()) {
            const Model::Keyword *stored = keywordWithId(*again, keyword->persistentId());
            ASSERT_TRUE(stored);
            EXPECT_EQ(stored->text(), keyword->text());
            EXPECT_EQ(stored->tags(), keyword->tags());
            EXPECT_EQ(stored->notes(), keyword->notes());
        }
        // The loop would pass if setNotes altered the text, since memory and disk would still
        // agree; this compares with what was typed.
        EXPECT_EQ(keywordWithId(*again, noted->persistentId())->notes(), typed.text);
    }
}

TEST_F(UserTextTest, TestAppNamesAreTrimmedAndReadBackExactly)
{
    Store::AppStore &appStore = makeStore();
    for (const Typed &typed : typedTexts()) {
        SCOPED_TRACE(typed.name);
        // An app must come back even for an empty name. Only the name may be trimmed; the
        // description has to keep its outer spaces.
        Model::TrackedApp *app = appStore.createTestApp(typed.text, QStringLiteral("Health & Fitness"), typed.text);
        ASSERT_TRUE(app);
        auto again = reopened();
        const Model::TrackedApp *stored = again->mainContext()->fetchApp(app->trackId());
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->name(), app->name());
        EXPECT_EQ(stored->name(), app->name().trimmed());
        EXPECT_EQ(stored->appDescription(), typed.text);
    }
}

TEST_F(UserTextTest, AppSearchSendsExactlyTheTypedTerm)
{
    server.route("GET", "/search", Support::FakeReply::json(R"({"resultCount":0,"results":[]})"));
    for (const Typed &typed : typedTexts()) {
        SCOPED_TRACE(typed.name);
        // The log starts empty for each text, so the count below proves one request per text, the
        // empty one included.
        server.clearRequests();
        try {
            Support::syncWait(appStoreClient.searchApps(typed.text, QStringLiteral("us"), 25, {}));
        } catch (const Services::iTunesError &error) {
            ADD_FAILURE() << error.description().toStdString();
        }
        ASSERT_EQ(server.requests().size(), 1);
        // Decoded fully, so the comparison is with the text itself and not its percent-encoded
        // form.
        EXPECT_EQ(server.requests().first().query().queryItemValue(QStringLiteral("term"), QUrl::FullyDecoded),
                  typed.text);
    }
}

TEST_F(UserTextTest, SettingsTextsReadBackFromTheFileExactly)
{
    const QString path = dir.filePath(QStringLiteral("typed.ini"));
    for (const Typed &typed : typedTexts()) {
        SCOPED_TRACE(typed.name);
        {
            // The inner scope destroys the writer before the file is read, so the values can't
            // come from its memory. Each round overwrites the same two keys.
            auto written = Model::UserDefaults::fromFile(path);
            written->setValue(QStringLiteral("settings.appleAdsBaseURL"), typed.text);
            written->setValue(QStringLiteral("asa.clientId"), typed.text);
            written->sync();
        }
        auto read = Model::UserDefaults::fromFile(path);
        // QString treats null and empty as equal, so either passes for the empty text.
        EXPECT_EQ(read->stringValue(QStringLiteral("settings.appleAdsBaseURL")), typed.text);
        EXPECT_EQ(read->stringValue(QStringLiteral("asa.clientId")), typed.text);
    }
}

TEST_F(UserTextTest, FiveThousandPastedPhrasesAreAllAddedOnceInOneSave)
{
    Model::TrackedApp *app = addApp(1);
    Store::AppStore &appStore = makeStore();
    QStringList lines;
    for (int i = 0; i < 5000; ++i)
        lines.append(QStringLiteral("phrase %1").arg(i));
    // 5100 phrases of which 5000 are distinct: "phrase 0" to "phrase 99" come again, this time
    // separated by commas instead of line breaks.
    const QString pasted = lines.join(u'\n') + u'\n' + lines.mid(0, 100).join(u',');
    EXPECT_EQ(appStore.addKeywords(pasted, app, false), 5000);
    // Nothing here calls save(), so addKeywords must have written the phrases itself.
    EXPECT_EQ(reopened()->mainContext()->fetchAllKeywords().size(), 5000);
    EXPECT_EQ(appStore.addKeywords(pasted, app, false), 0);
}
