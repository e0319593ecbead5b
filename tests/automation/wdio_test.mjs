// Drives the real program with WebdriverIO (the npm client, its standalone remote() API)
// through the real WebKitWebDriver, against pages that the test serves on 127.0.0.1: navigate,
// find, click, type, scripts, an alert, a frame, window handles, a screenshot and quit, each
// checked by its effect. WebdriverIO asks for WebDriver BiDi unless told to stay classic; this
// engine's driver has none.
//
// Usage: node wdio_test.mjs PROGRAM. Runs on the display it is given (with-xvfb.sh). Prints
// one line per check and a closing "N passed, N failed" line; exits 1 when a check failed.
import {spawn} from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import net from 'node:net';
import os from 'node:os';
import {remote} from 'webdriverio';

const PROGRAM = process.argv[2];
const DRIVER = '/usr/bin/WebKitWebDriver';
const DEADLINE = 20000;  // ms, for every wait on the program

const PAGES = {
  '/one': '<title>One</title><p id=p>first</p><a id=link href=/two>to two</a>',
  '/two': '<title>Two</title><p id=p>second</p>',
  '/form': `<title>Form</title><input id=q><button id=btn
    onclick="this.textContent = 'clicked ' + q.value">press</button>`,
  '/dialogs': `<title>Dialogs</title><p id=out>none</p>
    <button id=alert onclick="alert('hello'); out.textContent = 'alerted'">a</button>`,
  '/frames': '<title>Frames</title><p id=outer>outside</p><iframe id=f src=/inner></iframe>',
  '/inner': '<title>Inner</title><p id=inner>inside</p>',
};

const results = [];

async function check(name, body) {
  try {
    await body();
    results.push([name, null]);
    console.log(`ok    ${name}`);
  } catch (error) {
    const reason = `${error.name}: ${String(error.message).split('\n')[0]}`;
    results.push([name, reason]);
    console.log(`FAIL  ${name}\n      ${reason}`);
  }
}

function expect(actual, expected, what) {
  if (JSON.stringify(actual) !== JSON.stringify(expected)) {
    throw new Error(`${what}: ${JSON.stringify(actual)}, expected ${JSON.stringify(expected)}`);
  }
}

async function waitFor(condition, what, deadline = DEADLINE) {
  const end = Date.now() + deadline;
  for (;;) {
    const value = await condition();
    if (value) return value;
    if (Date.now() > end) throw new Error(`not within ${deadline / 1000} s: ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

function serve() {
  const server = http.createServer((request, response) => {
    const path = new URL(request.url, 'http://127.0.0.1').pathname;
    const page = PAGES[path];
    response.writeHead(page ? 200 : 404, {
      'Content-Type': 'text/html; charset=utf-8',
      'Cache-Control': 'no-store',
    });
    response.end(`<!DOCTYPE html><meta charset=utf-8>${page ?? '<title>404</title>'}`);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

function freePort() {
  return new Promise((resolve, reject) => {
    const probe = net.createServer();
    probe.on('error', reject);
    probe.listen(0, '127.0.0.1', () => {
      const {port} = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

async function driverReady(port) {
  try {
    const answer = await fetch(`http://127.0.0.1:${port}/status`);
    return answer.ok && (await answer.json()).value?.ready;
  } catch {
    return false;
  }
}

// The processes whose parent is `pid`, and theirs.
function descendants(pid) {
  const found = [];
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const fields = fs.readFileSync(`/proc/${entry}/stat`, 'utf8').split(')').pop().split(' ');
      if (Number(fields[2]) === pid) found.push(Number(entry));
    } catch {
      // gone meanwhile
    }
  }
  return found.concat(...found.map(descendants));
}

// Gone, or a zombie that its parent has yet to reap.
function ended(pid) {
  try {
    return fs.readFileSync(`/proc/${pid}/stat`, 'utf8').split(')').pop().trim()[0] === 'Z';
  } catch {
    return true;
  }
}

function runFolders(pid) {
  return fs.readdirSync(os.tmpdir()).filter((name) => name.startsWith(`keshie-run-${pid}-`));
}

function pngSize(base64) {
  const data = Buffer.from(base64, 'base64');
  if (data.subarray(1, 4).toString() !== 'PNG') throw new Error('not a PNG');
  return [data.readUInt32BE(16), data.readUInt32BE(20)];
}

async function session(site, port, driver) {
  const url = (path) => `http://127.0.0.1:${site.address().port}${path}`;
  const browser = await remote({
    hostname: '127.0.0.1',
    port,
    path: '/',
    logLevel: 'silent',
    connectionRetryCount: 0,
    capabilities: {
      browserName: 'KeshIE',
      'wdio:enforceWebDriverClassic': true,
      'webkitgtk:browserOptions': {binary: PROGRAM, args: ['--automation']},
    },
  });
  const [program] = descendants(driver.pid);
  let engine = [];
  await check('the session is classic and names the program', async () => {
    expect(browser.capabilities.browserName, 'KeshIE', 'browserName');
    expect(browser.isBidi, false, 'BiDi');
    expect(typeof program, 'number', 'the program under the driver');
  });
  await check('navigate: title and address', async () => {
    await browser.url(url('/one'));
    expect(await browser.getTitle(), 'One', 'title');
    expect(await browser.getUrl(), url('/one'), 'address');
  });
  await check('find and click a link', async () => {
    expect(await browser.$('#p').getText(), 'first', 'text');
    await browser.$('=to two').click();
    await waitFor(async () => (await browser.getTitle()) === 'Two', 'the link\'s page');
  });
  await check('type into an input, click a button', async () => {
    await browser.url(url('/form'));
    await browser.$('#q').setValue('hello 世界');
    expect(await browser.$('#q').getValue(), 'hello 世界', 'typed value');
    await browser.$('#btn').click();
    expect(await browser.$('#btn').getText(), 'clicked hello 世界', 'the button after the click');
  });
  await check('scripts, sync and async', async () => {
    expect(await browser.execute((a, b) => document.title + a + b, '!', 1), 'Form!1', 'sync');
    await browser.setTimeout({script: 10000});
    expect(await browser.executeAsync((done) => setTimeout(() => done(6 * 7), 10)), 42, 'async');
  });
  await check('alert: its text, and accept lets the page go on', async () => {
    await browser.url(url('/dialogs'));
    await browser.$('#alert').click();
    const text = await waitFor(() => browser.getAlertText().catch(() => null), 'the alert');
    expect(text, 'hello', 'alert text');
    await browser.acceptAlert();
    await waitFor(async () => (await browser.$('#out').getText()) === 'alerted', 'the page');
  });
  await check('into a frame and back', async () => {
    await browser.url(url('/frames'));
    await browser.switchToFrame(await browser.$('#f'));
    expect(await browser.$('#inner').getText(), 'inside', 'element in the frame');
    await browser.switchToParentFrame();
    expect(await browser.$('#outer').getText(), 'outside', 'element outside');
  });
  await check('window handles: a new window, switched to and closed', async () => {
    const first = await browser.getWindowHandle();
    const opened = await browser.createWindow('window');
    expect((await browser.getWindowHandles()).length, 2, 'handles');
    await browser.switchToWindow(opened.handle);
    await browser.url(url('/two'));
    expect(await browser.getTitle(), 'Two', 'its page');
    await browser.closeWindow();
    await browser.switchToWindow(first);
    expect(await browser.getWindowHandles(), [first], 'handles after its close');
  });
  await check('screenshot: a PNG of the page\'s size', async () => {
    await browser.url(url('/one'));
    const inner = await browser.execute(() => [innerWidth, innerHeight]);
    expect(pngSize(await browser.takeScreenshot()), inner, 'screenshot size');
  });
  await check('quit ends the program and its engine processes, and removes its run folder',
              async () => {
                engine = descendants(program);
                expect(runFolders(program).length, 1, 'run folders during the session');
                await browser.deleteSession();
                await waitFor(() => [program, ...engine].every(ended), 'the processes end');
                await waitFor(() => runFolders(program).length === 0, 'the run folder goes');
              });
}

const site = await serve();
const port = await freePort();
const driver = spawn(DRIVER, [`--port=${port}`], {stdio: 'ignore'});
try {
  await waitFor(() => driverReady(port), 'the driver answers');
  await session(site, port, driver);
} catch (error) {
  results.push(['session', String(error)]);
  console.log(`FAIL  the session could not run: ${error}`);
} finally {
  driver.kill('SIGTERM');
  site.close();
}
const failed = results.filter(([, reason]) => reason);
console.log(`\n${results.length - failed.length} passed, ${failed.length} failed`);
for (const [name] of failed) console.log(`  failed: ${name}`);
process.exit(failed.length ? 1 : 0);
