/*
 * Checks the setup texts offered for four AI clients. Fixed texts are compared word for word for
 * the standard path. Then each snippet format is handed to a real reader, Qt's JSON parser,
 * Python's tomllib or bash, with paths full of quotes, backslashes, substitutions and non-ASCII
 * letters, and the path that comes out must equal the one put in. The tests need python3 with
 * tomllib, and bash, on the machine.
 */
#include "MCP/MCPClientRecipe.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Velmora::MCP;

namespace {

const QString standardPath = QStringLiteral("/usr/bin/velmora-mcp");

// Paths a user's install could really have, and the ones a shell or a parser would misread.
const QStringList awkwardPaths = {
    standardPath,
    QStringLiteral("/opt/My Apps/velmora-mcp"),
    QStringLiteral("/tmp/a\"b/velmora-mcp"),
    QStringLiteral("/tmp/a\\b/velmora-mcp"),
    QStringLiteral("/tmp/$(touch x)/velmora-mcp"),
    QStringLiteral("/tmp/`touch x`/velmora-mcp"),
    QStringLiteral("/tmp/it's/velmora-mcp"),
    QStringLiteral("/tmp/wow!/velmora-mcp"),
    QStringLiteral("/home/zo\u00eb/\u041f\u0440\u043e\u0433\u0440\u0430\u043c\u043c\u044b/velmora-mcp"),
};

// Runs a program to its end and returns its standard output. A timeout after 20 seconds or a
// nonzero exit code is recorded as a failure, but the function still returns whatever was printed,
// so callers go on to their own checks.
QString run(const QString &program, const QStringList &arguments, const QString &workingDirectory = {},
            const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    if (!workingDirectory.isEmpty())
        process.setWorkingDirectory(workingDirectory);
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(20000)) << program.toStdString();
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

TEST(MCPClientRecipeTest, TextsForTheStandardPath)
{
    const QList<MCPClientRecipe> recipes = MCPClientRecipe::all(standardPath);
    // Fatal on a mismatch, because the checks below index the list by position.
    ASSERT_EQ(recipes.size(), 4);
    QStringList ids;
    for (const MCPClientRecipe &recipe : recipes) {
        ids.append(recipe.id);
        EXPECT_EQ(recipe.steps.size(), 3);
    }
    // Fixes the order too, on which the indexes 0 to 3 below rely.
    EXPECT_EQ(ids, (QStringList{"claude-code", "codex", "cursor", "claude-desktop"}));

    const MCPClientRecipe claude = recipes[0];
    EXPECT_EQ(claude.name, "Claude Code");
    EXPECT_EQ(claude.destination, "Run this in a terminal, from anywhere.");
    EXPECT_EQ(claude.steps, (QStringList{"Open a terminal.", "Paste the command below and press Return.",
                                         "Start Claude Code in your app's project folder."}));
    EXPECT_EQ(claude.snippet, "claude mcp add --scope user velmora -- \"/usr/bin/velmora-mcp\"");
    EXPECT_EQ(claude.verify, "Run claude mcp list. Velmora should show as connected.");

    EXPECT_EQ(recipes[1].snippet, "[mcp_servers.velmora]\ncommand = \"/usr/bin/velmora-mcp\"\nstartup_timeout_sec = 60\n"
                                  "tool_timeout_sec = 300");
    EXPECT_EQ(recipes[1].destination, "Add to ~/.codex/config.toml");
    const QString block = "{\n  \"mcpServers\": {\n    \"velmora\": {\n      \"command\": \"/usr/bin/velmora-mcp\"\n    }\n  }\n}";
    // Cursor and Claude Desktop take the same JSON block, so one expected text serves both.
    EXPECT_EQ(recipes[2].snippet, block);
    EXPECT_EQ(recipes[3].snippet, block);
    EXPECT_EQ(recipes[2].verify, "The MCP panel in Cursor Settings should list Velmora with a green dot.");
    EXPECT_EQ(recipes[3].steps[0], "In Claude Desktop, open Settings, then Developer, then Edit Config.");
    EXPECT_EQ(MCPClientRecipe::claudeCode("/opt/My Apps/velmora-mcp").snippet,
              "claude mcp add --scope user velmora -- \"/opt/My Apps/velmora-mcp\"");
}

TEST(MCPClientRecipeTest, JsonSnippetsParseToThePath)
{
    for (const QString &path : awkwardPaths) {
        for (const MCPClientRecipe &recipe : {MCPClientRecipe::cursor(path), MCPClientRecipe::claudeDesktop(path)}) {
            QJsonParseError error;
            const QJsonDocument document = QJsonDocument::fromJson(recipe.snippet.toUtf8(), &error);
            ASSERT_EQ(error.error, QJsonParseError::NoError) << recipe.snippet.toStdString();
            // Comparing the parsed value instead of the text proves the escaping. The quote in
            // /tmp/a"b, for example, must be escaped in the snippet and come back as a plain
            // quote.
            EXPECT_EQ(document["mcpServers"]["velmora"]["command"].toString(), path);
        }
    }
}

TEST(MCPClientRecipeTest, TomlSnippetParsesToThePath)
{
    QTemporaryDir dir;
    for (const QString &path : awkwardPaths) {
        QFile file(dir.filePath("config.toml"));
        // The same file is reused for each path; truncating keeps the tail of a longer snippet
        // from staying behind a shorter one.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(MCPClientRecipe::codex(path).snippet.toUtf8());
        file.close();
        // Python parses the TOML and prints it as JSON, which Qt can read. json.dumps escapes
        // non-ASCII letters by default, so the Cyrillic path does not depend on the output
        // encoding.
        const QString json = run("python3", {"-c",
                                             "import json, sys, tomllib\n"
                                             "print(json.dumps(tomllib.load(open(sys.argv[1], 'rb'))))",
                                             file.fileName()});
        const QJsonObject server = QJsonDocument::fromJson(json.toUtf8())["mcp_servers"]["velmora"].toObject();
        EXPECT_EQ(server.value("command").toString(), path);
        EXPECT_EQ(server.value("startup_timeout_sec").toInt(), 60);
        EXPECT_EQ(server.value("tool_timeout_sec").toInt(), 300);
    }
    EXPECT_EQ(MCPClientRecipe::tomlString("a\tb\x01"), "\"a\\u0009b\\u0001\"");
}

TEST(MCPClientRecipeTest, ShellLinePassesThePathAsOneArgumentAndRunsNothingElse)
{
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath("bin"));
    QDir().mkpath(dir.filePath("work"));
    QFile stub(dir.filePath("bin/claude"));
    ASSERT_TRUE(stub.open(QIODevice::WriteOnly));
    stub.write("#!/bin/sh\nprintf '%s\\0' \"$@\" > \"$CLAUDE_RECORD\"\n");
    stub.close();
    stub.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The stub's folder comes first, so bash finds it before an installed claude. The system
    // folders stay on the path so that touch could run if a substitution were ever expanded, which
    // the last checks would then notice.
    environment.insert("PATH", dir.filePath("bin") + ":/usr/bin:/bin");
    environment.insert("CLAUDE_RECORD", dir.filePath("record"));
    for (const QString &path : awkwardPaths) {
        const QString line = MCPClientRecipe::claudeCode(path).snippet;
        run("bash", {"-c", line}, dir.filePath("work"), environment);
        QFile record(dir.filePath("record"));
        ASSERT_TRUE(record.open(QIODevice::ReadOnly)) << line.toStdString();
        const QList<QByteArray> arguments = record.readAll().split('\0');
        // Seven arguments give eight pieces, because the NUL after the last one leaves an empty
        // piece at the end.
        EXPECT_EQ(arguments, (QList<QByteArray>{"mcp", "add", "--scope", "user", "velmora", "--", path.toUtf8(), ""}))
            << line.toStdString();
        // Without this, a line that never reached the stub would be compared with the record of
        // the path before it.
        record.remove();
    }
    // An expanded touch x would create the file in the working directory of the shell, so its
    // absence shows that neither the $( ) nor the backtick path was executed.
    EXPECT_FALSE(QFile::exists(dir.filePath("work/x")));
    EXPECT_FALSE(QFile::exists(dir.filePath("x")));
}
