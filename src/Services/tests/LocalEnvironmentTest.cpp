/*
 * Checks where a configuration value comes from: the process environment first, then a `.env`
 * file, whose syntax and default location are tested as well. The tests write a file into a
 * temporary directory, point LocalEnvironment at it and then ask for values. Both the chosen path
 * and the environment variables belong to the whole process, so each test has to leave them as the
 * next one expects.
 */
#include "Services/LocalEnvironment/LocalEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using Velmora::Services::LocalEnvironment;

namespace {

class LocalEnvironmentTest : public ::testing::Test
{
protected:
    // Runs after a failed assertion as well, so neither the file path nor the variables leak into
    // the next test. A new VELMORA_TEST_ variable must be added to this list.
    void TearDown() override
    {
        LocalEnvironment::setFilePathForTesting(QString());
        for (const char *name : {"VELMORA_TEST_A", "VELMORA_TEST_B", "VELMORA_TEST_C"})
            qunsetenv(name);
    }

    // A second call replaces the content of the same path. The QFile closes when the function
    // returns, so the bytes are written out before the caller lets anything read them.
    QString writeEnvFile(const QByteArray &content)
    {
        const QString path = dir.filePath(QStringLiteral(".env"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        return path;
    }

    QTemporaryDir dir;
};

TEST_F(LocalEnvironmentTest, ProcessEnvironmentThenFile)
{
    LocalEnvironment::setFilePathForTesting(
        writeEnvFile("VELMORA_TEST_A=from-file-a\nVELMORA_TEST_B=from-file-b\nVELMORA_TEST_C=\n"));
    qputenv("VELMORA_TEST_A", "from-process");
    qputenv("VELMORA_TEST_B", ""); // set but empty: does not hide the file's value
    qputenv("VELMORA_TEST_C", "");

    EXPECT_EQ(LocalEnvironment::value(QStringLiteral("VELMORA_TEST_A")), QStringLiteral("from-process"));
    EXPECT_EQ(LocalEnvironment::value(QStringLiteral("VELMORA_TEST_B")), QStringLiteral("from-file-b"));
    EXPECT_EQ(LocalEnvironment::value(QStringLiteral("VELMORA_TEST_C")), std::nullopt); // empty everywhere
    EXPECT_EQ(LocalEnvironment::value(QStringLiteral("VELMORA_TEST_MISSING")), std::nullopt);
}

TEST_F(LocalEnvironmentTest, FileIsReadOnceAndAMissingFileGivesNothing)
{
    const QString path = writeEnvFile("VELMORA_TEST_A=first\n");
    LocalEnvironment::setFilePathForTesting(path);
    EXPECT_EQ(LocalEnvironment::value(QStringLiteral("VELMORA_TEST_A")), QStringLiteral("first"));
    // The file now says "second", but the values were kept from the first read, so the old one is
    // still expected.
    writeEnvFile("VELMORA_TEST_A=second\n");
    EXPECT_EQ(LocalEnvironment::value(QStringLiteral("VELMORA_TEST_A")), QStringLiteral("first"));

    // Setting a path also drops the values kept so far; otherwise "first" would still be found
    // here.
    LocalEnvironment::setFilePathForTesting(dir.filePath(QStringLiteral("absent/.env")));
    EXPECT_EQ(LocalEnvironment::value(QStringLiteral("VELMORA_TEST_A")), std::nullopt);
}

TEST_F(LocalEnvironmentTest, ParseTable)
{
    const QByteArray text = "# provider keys\n"
                            "OPENAI_API_KEY=sk-plain\n"
                            "export ANTHROPIC_API_KEY = sk-ant \r\n"
                            "   # indented comment\n"
                            "DOUBLE=\"with spaces # kept\"\n"
                            "SINGLE='x=y'\n"
                            "MISMATCHED=\"open\n"
                            "EMPTY=\n"
                            "QUOTED_EMPTY=\"\"\n"
                            "NO_EXPANSION=$HOME/${USER}\n"
                            "INNER=a\"b\"c\n"
                            "DUPLICATE=one\n"
                            "DUPLICATE=two\n"
                            "not a pair\n"
                            "=missing-key\n"
                            "BAD-KEY=value\n"
                            "exporter=kept\n"
                            "\n";
    // The hash comparison fails on extra keys too, so the lines absent from this table are proved
    // to be skipped: comments, the line without "=", the empty key and BAD-KEY with its hyphen.
    // Quotes go only as a matching outer pair, the last duplicate wins, and "export" is dropped
    // only as a separate word. EMPTY stays as an entry here, while value() reports an empty value
    // as not set.
    const QHash<QString, QString> expected = {
        {QStringLiteral("OPENAI_API_KEY"), QStringLiteral("sk-plain")},
        {QStringLiteral("ANTHROPIC_API_KEY"), QStringLiteral("sk-ant")},
        {QStringLiteral("DOUBLE"), QStringLiteral("with spaces # kept")},
        {QStringLiteral("SINGLE"), QStringLiteral("x=y")},
        {QStringLiteral("MISMATCHED"), QStringLiteral("\"open")},
        {QStringLiteral("EMPTY"), QString()},
        {QStringLiteral("QUOTED_EMPTY"), QString()},
        {QStringLiteral("NO_EXPANSION"), QStringLiteral("$HOME/${USER}")},
        {QStringLiteral("INNER"), QStringLiteral("a\"b\"c")},
        {QStringLiteral("DUPLICATE"), QStringLiteral("two")},
        {QStringLiteral("exporter"), QStringLiteral("kept")},
    };
    EXPECT_EQ(LocalEnvironment::parse(text), expected);
}

TEST_F(LocalEnvironmentTest, DefaultFileFollowsXdgConfigHome)
{
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", "/tmp/velmora-config");
    EXPECT_EQ(LocalEnvironment::defaultFilePath(), QStringLiteral("/tmp/velmora-config/velmora/.env"));
    qputenv("XDG_CONFIG_HOME", "relative/dir"); // invalid: ignored
    EXPECT_EQ(LocalEnvironment::defaultFilePath(), QDir::homePath() + QStringLiteral("/.config/velmora/.env"));
    qunsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(LocalEnvironment::defaultFilePath(), QDir::homePath() + QStringLiteral("/.config/velmora/.env"));
    // The variable is unset at this point, so it needs restoring only if it existed before. The
    // checks above use EXPECT, which does not return early, so this step is reached even when one
    // fails.
    if (!saved.isNull())
        qputenv("XDG_CONFIG_HOME", saved);
}

} // namespace
