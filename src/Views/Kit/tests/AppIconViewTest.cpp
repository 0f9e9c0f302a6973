/*
 * Checks an icon view from the outside: the letter it falls back to, the phase it starts in, and
 * the phase it ends in after reading a local file or a fake HTTP server. Loading finishes through
 * the event loop, so a test builds a view, runs waitForLoad and then reads the phase. The download
 * time-out is a static setting shared by the views, so the test that shortens it puts the default
 * back at its end.
 */
#include "Views/Kit/AppIconView.h"

#include "Support/HttpTypes.h"
#include "Support/testing/FakeHttpServer.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QEventLoop>
#include <QImage>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

using namespace Velmora::Views;

namespace {

// Runs the event loop until the icon leaves the loading phase (or a generous deadline passes).
void waitForLoad(AppIconView &icon)
{
    QDeadlineTimer deadline(10'000);
    // The deadline merely ends the wait. A view still loading after ten seconds is caught by the
    // caller's own check of the phase.
    while (icon.phase() == AppIconView::Phase::loading && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

} // namespace

TEST(AppIconViewTest, PlaceholderLetterTable)
{
    // Leading blanks are skipped, so "  \t tally" gives "T". Blank, empty and absent names give an
    // empty string, and a digit stands as it is.
    const std::vector<std::pair<std::optional<QString>, QString>> cases{
        {QString("Tally"), "T"},
        {QString("  \t tally"), "T"},
        {QString("ßeta"), "SS"}, // a character whose capital is two letters
        {QString("9 Lives"), "9"},
        {QString("   "), ""},
        {QString(""), ""},
        {std::nullopt, ""},
        {QString("\u00e9clair"), "\u00c9"},
    };
    for (const auto &[fallback, letter] : cases)
        EXPECT_EQ(AppIconView::placeholderText(fallback), letter) << fallback.value_or("<none>").toStdString();
}

TEST(AppIconViewTest, EmptyOrUnusableAddressShowsThePlaceholderAtOnce)
{
    // No events run in this test, so both phases must already be settled when the constructor
    // returns. A missing address counts as empty, an unusable one as failed.
    AppIconView empty(QString(), 40, 9, QString("Notes"));
    EXPECT_EQ(empty.phase(), AppIconView::Phase::empty);
    EXPECT_EQ(empty.size(), QSize(40, 40));
    AppIconView invalid("not an address", 40, 9, std::nullopt);
    EXPECT_EQ(invalid.phase(), AppIconView::Phase::failed);
}

TEST(AppIconViewTest, LoadsAnImageAndFailsOnAMissingOne)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("icon.png");
    QImage image(64, 32, QImage::Format_ARGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(path));

    AppIconView good(QUrl::fromLocalFile(path).toString(), 40, 9, QString("Red"));
    waitForLoad(good);
    EXPECT_EQ(good.phase(), AppIconView::Phase::loaded);

    AppIconView missing(QUrl::fromLocalFile(dir.filePath("none.png")).toString(), 40, 9, QString("Red"));
    waitForLoad(missing);
    EXPECT_EQ(missing.phase(), AppIconView::Phase::failed);

    // This file exists and can be read, so the failure has to come from decoding it, unlike the
    // missing file above.
    const QString text = dir.filePath("not-an-image.png");
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("plain text");
    // Closing flushes the buffered text to disk before the view reads the file.
    file.close();
    AppIconView garbage(QUrl::fromLocalFile(text).toString(), 40, 9, std::nullopt);
    waitForLoad(garbage);
    EXPECT_EQ(garbage.phase(), AppIconView::Phase::failed);
}

TEST(AppIconViewTest, ADownloadThatTakesTooLongFailsAndKeepsThePlaceholder)
{
    Velmora::Support::FakeHttpServer server;
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    QByteArray png;
    QBuffer buffer(&png);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
    ASSERT_TRUE(image.save(&buffer, "PNG"));
    Velmora::Support::FakeReply stalled;
    stalled.body = png;
    stalled.delay = std::chrono::milliseconds(5000);
    server.route("GET", QStringLiteral("/slow.png"), stalled);
    // Answers its headers, then goes silent.
    Velmora::Support::FakeReply dripping;
    // The first ten bytes go out at once and the rest after five seconds, so a limit that stopped
    // counting at the first byte would miss this stall.
    dripping.parts = {{png.left(10), std::chrono::milliseconds(0)}, {png.mid(10), std::chrono::milliseconds(5000)}};
    server.route("GET", QStringLiteral("/drip.png"), dripping);

    // Set before the views are built. 300 ms against a 5000 ms stall leaves the time-out as what
    // ends each download.
    AppIconView::setTimeout(std::chrono::milliseconds(300));
    for (const QString &path : {QStringLiteral("/slow.png"), QStringLiteral("/drip.png")}) {
        SCOPED_TRACE(path.toStdString());
        {
            QDeadlineTimer started;
            started.setRemainingTime(4500); // well below the 5 s the server holds back, with room for a loaded machine
            AppIconView icon(server.url(path).toString(), 40, 9, QString("Notes"));
            EXPECT_EQ(icon.phase(), AppIconView::Phase::loading);
            waitForLoad(icon);
            EXPECT_EQ(icon.phase(), AppIconView::Phase::failed);
            EXPECT_FALSE(started.hasExpired()) << "the time-out did not end the download";
            // The placeholder letter is what is drawn.
            const QImage drawn = icon.grab().toImage();
            // The picture is solid blue and (20, 20) is the middle of the 40 by 40 view, so blue
            // there would mean the download was drawn.
            EXPECT_NE(drawn.pixelColor(20, 20), QColor(Qt::blue));
        }
        // An ended download gives its connection up. The network thread's side of it is torn down
        // only then: a program that quits before leaves that to the leak checker.
        QDeadlineTimer closed(10'000);
        while (server.openConnections() > 0 && !closed.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_EQ(server.openConnections(), 0) << "the aborted download kept its connection";
    }
    // An empty argument brings the default back for later tests. The checks since the limit was
    // shortened are EXPECTs, which do not return early, so this line is reached even when one
    // fails.
    AppIconView::setTimeout({});
    EXPECT_EQ(AppIconView::timeout(), Velmora::Support::HttpRequest().timeout) << "the HTTP client's time-out";
}
