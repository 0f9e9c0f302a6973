/*
 * Checks how a TrackedApp turns its stored fields into an AppStoreApp record, once with every
 * listing field filled and once with almost none. Each test builds the app directly, without a
 * context or a workspace, and compares the record it derives.
 */
#include "Model/TrackedApp.h"

#include <gtest/gtest.h>

using namespace Velmora::Model;

TEST(TrackedAppTest, AppRecordCarriesTheStoredListingFieldsAndLeavesTheRestEmpty)
{
    TrackedApp::Data data;
    data.trackId = 987654321;
    data.name = QStringLiteral("Focus Timer");
    data.sellerName = QStringLiteral("Calm Tools");
    data.bundleId = QStringLiteral("com.calm.focus");
    data.genre = QStringLiteral("Productivity");
    data.iconURL = QStringLiteral("https://is1.mzstatic.com/icon.png");
    data.ratingCount = 1200;
    data.averageRating = 4.5;
    data.formattedPrice = QStringLiteral("Free");
    data.appDescription = QStringLiteral("Stay on task.");
    const TrackedApp app(data);

    // Two stored values fill more than one field: the genre becomes both the primary name and a
    // list of one item, and the single icon address serves both artwork sizes. What is not set
    // here must keep its default in the record.
    AppStoreApp expected;
    expected.trackId = 987654321;
    expected.trackName = QStringLiteral("Focus Timer");
    expected.sellerName = QStringLiteral("Calm Tools");
    expected.bundleId = QStringLiteral("com.calm.focus");
    expected.primaryGenreName = QStringLiteral("Productivity");
    expected.genres = {QStringLiteral("Productivity")};
    expected.description = QStringLiteral("Stay on task.");
    expected.formattedPrice = QStringLiteral("Free");
    expected.userRatingCount = 1200;
    expected.averageUserRating = 4.5;
    expected.artworkUrl100 = QStringLiteral("https://is1.mzstatic.com/icon.png");
    expected.artworkUrl512 = QStringLiteral("https://is1.mzstatic.com/icon.png");
    EXPECT_EQ(app.appRecord(), expected);
    EXPECT_EQ(app.storeApp(), expected);
}

// A missing genre must give an empty list, not a list holding one empty text. A missing icon
// leaves the small artwork text empty, but makes the optional large one absent.
TEST(TrackedAppTest, AppRecordOfATestAppHasNoGenreListAndNoIcons)
{
    TrackedApp app(-1, QStringLiteral("My Idea"));
    app.setSellerName(QStringLiteral("Test App"));
    const AppStoreApp record = app.appRecord();
    EXPECT_EQ(record.trackId, -1);
    EXPECT_EQ(record.trackName, QStringLiteral("My Idea"));
    EXPECT_TRUE(record.primaryGenreName.isEmpty());
    EXPECT_TRUE(record.genres.isEmpty());
    EXPECT_TRUE(record.artworkUrl100.isEmpty());
    EXPECT_EQ(record.artworkUrl512, std::nullopt);
    EXPECT_EQ(record.releaseDate, std::nullopt);
    EXPECT_EQ(record.screenshotCount, 0);
}
