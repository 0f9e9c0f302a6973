// An outside AI client, played by the MCP TypeScript SDK: it starts the built velmora-mcp over
// standard input and output against velmora running offscreen on the tests' workspace, and checks
// every tool's answer (the SDK validates structured content against each tool's output schema).
// Usage: node client.mjs <velmora> <velmora-mcp> <workspace maker> <golden-cases.json>

import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StdioClientTransport } from '@modelcontextprotocol/sdk/client/stdio.js';
import { McpError } from '@modelcontextprotocol/sdk/types.js';

const [velmora, helper, makeWorkspace, goldenFile] = process.argv.slice(2);
const golden = JSON.parse(fs.readFileSync(goldenFile, 'utf8'));

const root = fs.mkdtempSync(path.join(os.tmpdir(), 'velmora-client-'));
const closed = 'http://127.0.0.1:9'; // nothing listens: no request leaves this machine
const env = {
    PATH: process.env.PATH,
    HOME: path.join(root, 'home'),
    XDG_RUNTIME_DIR: path.join(root, 'run'),
    XDG_DATA_HOME: path.join(root, 'data'),
    XDG_CONFIG_HOME: path.join(root, 'config'),
    XDG_CACHE_HOME: path.join(root, 'cache'),
    QT_QPA_PLATFORM: 'offscreen',
    ASAN_OPTIONS: 'detect_leaks=0',
    VELMORA_ITUNES_URL: closed, VELMORA_HINTS_URL: closed, VELMORA_APPS_URL: closed, VELMORA_CACHE_URL: closed,
    VELMORA_ANALYTICS_HOST: closed, VELMORA_ANTHROPIC_URL: closed, VELMORA_OPENAI_URL: closed,
    VELMORA_APPLE_ADS_URL: closed, VELMORA_APPLE_ADS_AUTH_URL: closed,
};
for (const folder of ['home', 'run', 'data', 'config', 'cache'])
    fs.mkdirSync(path.join(root, folder), { mode: 0o700 });
const socketPath = path.join(root, 'run/velmora/mcp-velmora.sock');

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
async function waitFor(what, check, seconds) {
    const deadline = Date.now() + seconds * 1000;
    while (!check()) {
        if (Date.now() > deadline)
            throw new Error(`timed out waiting for ${what}`);
        await sleep(100);
    }
}

// The velmora processes of this run, found by their program and this run's runtime folder.
function ownVelmoraPids() {
    const pids = [];
    for (const entry of fs.readdirSync('/proc')) {
        if (!/^\d+$/.test(entry))
            continue;
        try {
            if (fs.readlinkSync(`/proc/${entry}/exe`) !== fs.realpathSync(velmora))
                continue;
            const environ = fs.readFileSync(`/proc/${entry}/environ`, 'utf8').split('\0');
            if (environ.includes(`XDG_RUNTIME_DIR=${env.XDG_RUNTIME_DIR}`))
                pids.push(Number(entry));
        } catch {
            // gone, or not ours to read
        }
    }
    return pids;
}
// Gone, or a zombie whose other threads have ended too: until then they still hold its sockets.
function hasEnded(pid) {
    try {
        return fs.readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].startsWith('Z') &&
            fs.readdirSync(`/proc/${pid}/task`).length <= 1;
    } catch {
        return true;
    }
}
async function connectClient(name) {
    const transport = new StdioClientTransport({ command: helper, args: [], env, stderr: 'pipe' });
    transport.stderr?.on('data', (chunk) => process.stderr.write(chunk));
    const client = new Client({ name, version: '1.0.0' });
    await client.connect(transport);
    client.helperTransport = transport;
    return client;
}

// With no velmora running: a client through the helper hears "not running" on the helper's error
// stream, gets its answers from a velmora the helper started with --background within 45 s, and
// the helper exits 0 when the client closes. The launched velmora's pid.
async function expectLaunch(when) {
    assert.deepEqual(ownVelmoraPids(), [], when);
    const started = Date.now();
    const transport = new StdioClientTransport({ command: helper, args: [], env, stderr: 'pipe' });
    let messages = '';
    transport.stderr?.on('data', (chunk) => { messages += chunk; });
    const client = new Client({ name: 'launch-check', version: '1.0.0' });
    await client.connect(transport);
    const result = await client.callTool({ name: 'list_apps', arguments: {} });
    assert.ok(Date.now() - started < 45000, `answered within 45 s ${when}`);
    assert.equal(result.structuredContent.apps.length, 3, when);
    assert.match(messages, /velmora-mcp: Velmora is not running, starting it/, when);
    const pids = ownVelmoraPids();
    assert.equal(pids.length, 1, when);
    assert.deepEqual(fs.readFileSync(`/proc/${pids[0]}/cmdline`, 'utf8').split('\0').slice(1, -1), ['--background'], when);
    await closeAndExpectExitZero(client, transport, when);
    return pids[0];
}
// The SDK ends the helper's input on close; the helper must then exit 0 on its own (the SDK
// would send SIGTERM after 2 s).
async function closeAndExpectExitZero(client, transport, when) {
    const helperProcess = transport._process; // the SDK's child process, read for its exit status
    await client.close();
    await waitFor('the helper to exit', () => helperProcess.exitCode !== null || helperProcess.signalCode !== null, 10);
    assert.deepEqual([helperProcess.exitCode, helperProcess.signalCode], [0, null], `helper exit ${when}`);
}

const textOf = (result) => result.content[0].text;
async function expectError(client, name, args, message) {
    await assert.rejects(client.callTool({ name, arguments: args }), (error) => {
        assert.ok(error instanceof McpError, String(error));
        assert.equal(error.code, -32602);
        assert.equal(error.message, `MCP error -32602: ${message}`);
        return true;
    });
}

let failed = false;
try {
    execFileSync(makeWorkspace, { env, stdio: 'inherit' });

    // 1. Velmora is running: the full conversation.
    const app = spawn(velmora, [], { env, stdio: ['ignore', 'ignore', 'inherit'] });
    await waitFor('the bridge socket', () => fs.existsSync(socketPath), 60);
    const client = await connectClient('velmora-check');
    assert.equal(client.getServerVersion().name, 'Velmora');
    assert.match(client.getInstructions(), /^Velmora tracks App Store keyword performance/);

    const { tools } = await client.listTools();
    assert.deepEqual(tools.map((tool) => tool.name),
        ['list_apps', 'list_keywords', 'get_keyword', 'get_rank_history', 'get_space', 'get_suggestions']);
    for (const tool of tools) {
        assert.deepEqual(tool.annotations,
            { readOnlyHint: true, idempotentHint: true, destructiveHint: false, openWorldHint: false });
        assert.equal(tool.outputSchema.type, 'object');
        assert.equal(tool.outputSchema.$schema, undefined);
    }

    // Every tool, checked against the same answers the unit tests hold; the SDK has validated each
    // structuredContent against the tool's outputSchema before handing it over.
    for (const entry of golden) {
        const result = await client.callTool({ name: entry.tool, arguments: entry.arguments });
        assert.equal(textOf(result), JSON.stringify(entry.answer), entry.tool);
        assert.equal(typeof result.structuredContent, 'object', entry.tool);
    }
    const byId = await client.callTool({ name: 'list_keywords', arguments: { app: '333', limit: 2 } });
    assert.equal(byId.structuredContent.keywords.length, 2);
    // Focus Timer's suggestions and the market of "focus 1" are in the derived cache too.
    const byName = await client.callTool({ name: 'get_suggestions', arguments: { app: 'focus timer' } });
    assert.deepEqual(byName.structuredContent, { suggestions: [
        { term: 'deep focus', strength: 6, fromListing: false, alreadyTracked: false },
        { term: 'focus 2', strength: 3, fromListing: true, alreadyTracked: true }] });
    const market = (await client.callTool({ name: 'get_keyword', arguments: { app: 'Focus Timer', term: 'Focus 1' } }))
        .structuredContent;
    assert.equal(market.keyword.estDailyDownloads, 3000);
    assert.equal(market.keyword.estMonthlyRevenue, 5400);
    assert.equal(market.typicalPrice, 4.99);
    assert.deepEqual(market.bottomLine.map((answer) => answer.question), [
        'Do people use this in volume?', "What's the paid vs free split?", 'Do people pay for this reliably?',
        "Where's the opportunity?"]);
    for (const answer of market.bottomLine)
        assert.ok(['low', 'medium', 'high'].includes(answer.grade), answer.question);
    assert.deepEqual(market.topCompetitors, [
        { appId: 901, name: 'Deep Work', businessModel: 'Subscription', price: 'IAP ~$4.99', rating: 4.5,
          ratingCount: 1200, estMonthlyRevenue: 5400 },
        { appId: 902, name: 'Pomodoro Lite', businessModel: 'Free', price: '', rating: 4, ratingCount: 80 }]);
    assert.deepEqual(market.userRequests, [{ text: 'Please add a widget for the lock screen', app: 'Deep Work',
                                             rating: 4, date: '2026-03-01T10:00:00Z', isComplaint: false }]);
    const space = await client.callTool({ name: 'get_space', arguments: {} });
    assert.deepEqual(space.structuredContent, { space: null });
    // Focus Timer's space analysis is in the derived cache the workspace maker wrote.
    const widget = { text: 'Please add a widget for the lock screen', app: 'Deep Work', rating: 4,
                     date: '2026-03-01T10:00:00Z', isComplaint: false };
    const focusSpace = await client.callTool({ name: 'get_space', arguments: { app: 'Focus Timer' } });
    assert.deepEqual(focusSpace.structuredContent, { space: {
        app: 'Focus Timer', keywordsAggregated: 12, estMonthlyRevenue: 5400,
        openingsYouCouldBuild: [{ title: 'Timer widgets', mentions: 3, appCount: 2, buildable: true, examples: [widget] }],
        grievancesWithIncumbents: [],
        whoOwnsThisSpace: [
            { appId: 901, name: 'Deep Work', businessModel: 'Subscription', price: 'IAP ~$4.99', rating: 4.5,
              ratingCount: 1200, keywordsRankedIn: 4, estMonthlyRevenue: 5400 },
            { appId: 902, name: 'Pomodoro Lite', businessModel: 'Free', price: '', rating: 4, ratingCount: 80,
              keywordsRankedIn: 1 }],
        crowding: {
            appsDoingTheSameThing: 2, consideredFromSpace: 5, growing: 1, stalled: 0, purposeJudged: true,
            verdict: 'A quiet corner: 2 apps do this and barely any have momentum. Room to take it.',
            rivals: [
                { appId: 901, name: 'Deep Work', businessModel: 'Subscription', price: 'IAP ~$4.99', keywordsShared: 4,
                  ratingsPerDay: 12.5, momentumBasis: 'measured', momentum: 'high', estMonthlyRevenue: 5400 },
                { appId: 902, name: 'Pomodoro Lite', businessModel: 'Free', price: '', keywordsShared: 1 }] },
    } });

    await expectError(client, 'List_apps', {}, 'Unknown tool: List_apps');
    await expectError(client, 'get_keyword', {}, 'A "term" is required.');
    await expectError(client, 'get_keyword', { term: 'lullaby' },
        'Sleep Tracker does not track "lullaby". Call list_keywords to see what it does track.');
    await expectError(client, 'list_keywords', { app: 'Sleep' },
        '"Sleep" matches several apps: Sleep Tracker, Sleep Journal');
    await expectError(client, 'get_space', { app: 'Weather' },
        'No tracked app called "Weather". Tracked apps: Sleep Tracker, Sleep Journal, Focus Timer');

    // Two clients at once.
    const second = await connectClient('second');
    const [one, two] = await Promise.all([
        client.callTool({ name: 'list_apps', arguments: {} }),
        second.callTool({ name: 'list_apps', arguments: {} }),
    ]);
    assert.equal(textOf(one), textOf(two));
    await closeAndExpectExitZero(second, second.helperTransport, 'after the second client closed');
    await closeAndExpectExitZero(client, client.helperTransport, 'after the first client closed');

    // Three requests, then the end of input: three answers, then the helper exits 0.
    const raw = spawn(helper, [], { env, stdio: ['pipe', 'pipe', 'inherit'] });
    let output = '';
    raw.stdout.on('data', (chunk) => { output += chunk; });
    const exited = new Promise((resolve) => raw.on('exit', (code) => resolve(code)));
    raw.stdin.end(['{"jsonrpc":"2.0","id":1,"method":"ping"}',
                   '{"jsonrpc":"2.0","id":2.0,"method":"ping"}',
                   '{"jsonrpc":"2.0","id":"3","method":"tools/call","params":{"name":"list_apps"}}', ''].join('\n'));
    assert.equal(await exited, 0);
    const answers = output.trim().split('\n').map((line) => line.slice(0, line.indexOf(',')));
    assert.deepEqual(answers, ['{"id":1', '{"id":2.0', '{"id":"3"']);

    // 2. Velmora quits on SIGTERM as it does from its menu: bridge stopped, socket file removed.
    app.kill('SIGTERM');
    const [code, signal] = await new Promise((resolve) => app.on('exit', (...status) => resolve(status)));
    assert.deepEqual([code, signal], [0, null], 'velmora ends normally on SIGTERM');
    assert.equal(fs.existsSync(socketPath), false, 'the bridge socket is removed at quit');

    // 3. Velmora is not running: the helper says so, starts it in the background and answers.
    const launchedPid = await expectLaunch('after a clean quit');

    // 4. A killed Velmora leaves its socket behind; nobody answers on it, so it is not running.
    process.kill(launchedPid, 'SIGKILL');
    // A dying process loses its /proc exe link before its sockets close.
    await waitFor('the killed velmora to go', () => hasEnded(launchedPid), 20);
    assert.ok(fs.existsSync(socketPath), 'a killed velmora leaves its socket file');
    const relaunchedPid = await expectLaunch('over a stale socket');
    process.kill(relaunchedPid, 'SIGTERM');
    await waitFor('the launched velmora to stop', () => ownVelmoraPids().length === 0, 20);
    assert.equal(fs.existsSync(socketPath), false);
    console.log('1 passed, 0 failed');
} catch (error) {
    failed = true;
    console.error(error);
    console.log('0 passed, 1 failed');
} finally {
    for (const pid of ownVelmoraPids())
        process.kill(pid, 'SIGKILL');
    fs.rmSync(root, { recursive: true, force: true });
}
process.exit(failed ? 1 : 0);
