/*
 * Checks the JSON-RPC envelope of MCPServer by handing single lines to answer() and comparing the
 * returned bytes. The fixture gives the server one end of a socket pair, but requests and answers
 * do not travel over it here. Tools come from the EchoCatalog of the test support, whose echo tool
 * returns its arguments and whose fail tool reports an error. The tests cover ids, notifications,
 * malformed input, the choice of protocol version and refusal after stop().
 */
#include "MCP/MCPServer.h"

#include "BridgeTestSupport.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

using namespace Velmora::MCP;

namespace {

class MCPServerTest : public ::testing::Test
{
protected:
    MCPServerTest()
    {
        // The server needs a connection to be built. The far end is closed right away since no
        // test reads from it, and pair[0] is handed over through adopt(), so the fixture does not
        // close it.
        int pair[2];
        ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair);
        ::close(pair[1]);
        server = std::make_unique<MCPServer>(MCPSocketConnection::adopt(pair[0]), catalog, QStringLiteral("1.2.3"));
    }

    // Gives an empty object when there is no answer, so lookups on the result yield defaults and
    // the comparisons fail instead of crashing.
    QJsonObject answerObject(const QByteArray &line)
    {
        return QJsonDocument::fromJson(server->answer(line)).object();
    }

    // Declared before server, so it is built first and destroyed last, and the server does not
    // outlive the catalog it was given.
    Testing::EchoCatalog catalog;
    std::unique_ptr<MCPServer> server;
};

} // namespace

TEST_F(MCPServerTest, EnvelopeTable)
{
    struct Case
    {
        const char *name;
        QByteArray line;
        QByteArray answer; // empty: no answer at all
    };
    // Ids have to come back as they were written: 10.0 does not become 10, and 9007199254740993 is
    // 2^53 + 1, which a double cannot hold. An id of the wrong type is answered with null, but a
    // wrong version or method type still echoes the valid id. Without an id there is no answer,
    // not even to a tools/call that lacks its name. A bare number counts as a parse error, while
    // an array, even an empty one, is an invalid request.
    const Case cases[] = {
        {"ping with an integer id", R"({"jsonrpc":"2.0","id":10,"method":"ping"})",
         R"({"id":10,"jsonrpc":"2.0","result":{}})"},
        {"10.0 stays a fraction", R"({"jsonrpc":"2.0","id":10.0,"method":"ping"})",
         R"({"id":10.0,"jsonrpc":"2.0","result":{}})"},
        {"a text id stays text", R"({"jsonrpc":"2.0","id":"10","method":"ping"})",
         R"({"id":"10","jsonrpc":"2.0","result":{}})"},
        {"fractional id", R"({"jsonrpc":"2.0","id":1.5,"method":"ping"})", R"({"id":1.5,"jsonrpc":"2.0","result":{}})"},
        {"large integer id", R"({"jsonrpc":"2.0","id":9007199254740993,"method":"ping"})",
         R"({"id":9007199254740993,"jsonrpc":"2.0","result":{}})"},
        {"notification is not answered", R"({"jsonrpc":"2.0","method":"notifications/initialized"})", ""},
        {"unknown notification is not answered", R"({"jsonrpc":"2.0","method":"tools/call"})", ""},
        {"a response to us is ignored", R"({"jsonrpc":"2.0","id":3,"result":{}})", ""},
        {"not JSON", R"({"jsonrpc":"2.0",)", R"({"error":{"code":-32700,"message":"Parse error"},"id":null,"jsonrpc":"2.0"})"},
        {"a batch", R"([{"jsonrpc":"2.0","id":1,"method":"ping"}])",
         R"({"error":{"code":-32600,"message":"Invalid Request: batches are not supported"},"id":null,"jsonrpc":"2.0"})"},
        {"an empty batch", "[]",
         R"({"error":{"code":-32600,"message":"Invalid Request: batches are not supported"},"id":null,"jsonrpc":"2.0"})"},
        {"a bare number", "7", R"({"error":{"code":-32700,"message":"Parse error"},"id":null,"jsonrpc":"2.0"})"},
        {"wrong version keeps the id", R"({"jsonrpc":"1.0","id":4,"method":"ping"})",
         R"({"error":{"code":-32600,"message":"Invalid Request: jsonrpc must be \"2.0\""},"id":4,"jsonrpc":"2.0"})"},
        {"an object id", R"({"jsonrpc":"2.0","id":{},"method":"ping"})",
         R"({"error":{"code":-32600,"message":"Invalid Request: id must be a string or a number"},"id":null,"jsonrpc":"2.0"})"},
        {"method not a string", R"({"jsonrpc":"2.0","id":5,"method":3})",
         R"({"error":{"code":-32600,"message":"Invalid Request: method must be a string"},"id":5,"jsonrpc":"2.0"})"},
        {"unknown method", R"({"jsonrpc":"2.0","id":6,"method":"resources/list"})",
         R"({"error":{"code":-32601,"message":"Method not found: resources/list"},"id":6,"jsonrpc":"2.0"})"},
        {"call without a name", R"({"jsonrpc":"2.0","id":7,"method":"tools/call","params":{}})",
         R"({"error":{"code":-32602,"message":"tools/call needs the tool's \"name\" as a string."},"id":7,"jsonrpc":"2.0"})"},
        {"arguments not an object", R"({"jsonrpc":"2.0","id":8,"method":"tools/call","params":{"name":"echo","arguments":[1]}})",
         R"({"error":{"code":-32602,"message":"Tool \"arguments\" must be an object."},"id":8,"jsonrpc":"2.0"})"},
        {"a tool's error", R"({"jsonrpc":"2.0","id":9,"method":"tools/call","params":{"name":"fail"}})",
         R"({"error":{"code":-32602,"message":"No tracked app called \"x\"."},"id":9,"jsonrpc":"2.0"})"},
        {"a call", R"({"jsonrpc":"2.0","id":"c","method":"tools/call","params":{"name":"echo","arguments":{"a":1}}})",
         R"({"id":"c","jsonrpc":"2.0","result":{"content":[{"text":"{\"a\":1}","type":"text"}]}})"},
        {"tools/list", R"({"jsonrpc":"2.0","id":11,"method":"tools/list"})",
         R"({"id":11,"jsonrpc":"2.0","result":{"tools":[{"name":"echo"},{"name":"fail"}]}})"},
    };
    // Compares raw bytes, so the sorted key order and the spelling of numbers are part of the
    // expectation. EXPECT lets the remaining cases run after a failure.
    for (const Case &test : cases)
        EXPECT_EQ(server->answer(test.line), test.answer) << test.name;
}

TEST_F(MCPServerTest, InitializeAnswersTheClientsVersionWhenKnown)
{
    // A known version is echoed, even if it is not the newest. An unknown or empty one is answered
    // with 2025-11-25, not with an error, which leaves it to the client whether to go on.
    const struct
    {
        QString asked;
        QString answered;
    } versions[] = {
        {"2025-11-25", "2025-11-25"},
        {"2025-06-18", "2025-06-18"},
        {"2024-11-05", "2025-11-25"},
        {"", "2025-11-25"},
    };
    for (const auto &version : versions) {
        // Built as a document instead of a raw string because the version changes with each round;
        // the compact form keeps it on one line.
        const QByteArray line = QJsonDocument(QJsonObject{
                                                  {"jsonrpc", "2.0"},
                                                  {"id", 1},
                                                  {"method", "initialize"},
                                                  {"params", QJsonObject{{"protocolVersion", version.asked}}},
                                              })
                                    .toJson(QJsonDocument::Compact);
        const QJsonObject result = answerObject(line).value("result").toObject();
        EXPECT_EQ(result.value("protocolVersion").toString(), version.answered) << version.asked.toStdString();
        EXPECT_EQ(result.value("serverInfo").toObject(), (QJsonObject{{"name", "Velmora"}, {"version", "1.2.3"}}));
        // With listChanged false the client is told not to expect notifications about a changed
        // tool list.
        EXPECT_EQ(result.value("capabilities").toObject(),
                  (QJsonObject{{"tools", QJsonObject{{"listChanged", false}}}}));
        EXPECT_EQ(result.value("instructions").toString(), MCPServer::instructions());
    }
    const QStringList paragraphs = MCPServer::instructions().split(QStringLiteral("\n\n"));
    // Has to be an ASSERT, because paragraphs[3] is read below.
    ASSERT_EQ(paragraphs.size(), 4);
    EXPECT_TRUE(paragraphs[0].startsWith("Velmora tracks App Store keyword performance"));
    EXPECT_TRUE(paragraphs[3].endsWith("Say which one it is."));
}

TEST_F(MCPServerTest, CallsAfterStopAreRefused)
{
    // The same call would reach the echo tool on a running server. After stop() it still gets an
    // answer under its own id, with code -32603, so the client is not left waiting.
    server->stop();
    EXPECT_EQ(server->answer(R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"echo"}})"),
              QByteArray(R"({"error":{"code":-32603,"message":"Velmora is shutting down."},"id":1,"jsonrpc":"2.0"})"));
}
