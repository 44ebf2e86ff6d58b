// The fleet page in a real browser: Debian's chromium, headless, driven by puppeteer-core, against
// the real `serwer` program run as a service in a scratch directory. Units report through the
// unit simulator, map tiles are blocked, and the page refreshes every 300 ms instead of 10 s.
//
// SERWER_PROGRAM and UNIT_SIM name the built programs (ctest sets them); CHROMIUM the browser
// (/usr/bin/chromium); SCREENSHOT, when set, a PNG file to keep the page in.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, execFile } from 'node:child_process';
import { promisify } from 'node:util';
import fs from 'node:fs/promises';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

const run = promisify(execFile);
const program = process.env.SERWER_PROGRAM;
const unitSim = process.env.UNIT_SIM;
const chromium = process.env.CHROMIUM || '/usr/bin/chromium';
const hostile = '<i>X</i>';

let dir;
let server;
let unitPort;
let webPort;
let browser;
let page;

function freePort() {
  return new Promise((resolve, reject) => {
    const probe = net.createServer();
    probe.on('error', reject);
    probe.listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

async function waitFor(what, check, limitMs = 30000) {
  const deadline = Date.now() + limitMs;
  for (;;) {
    const result = await check();
    if (result) {
      return result;
    }
    if (Date.now() > deadline) {
      throw new Error('gave up waiting for ' + what);
    }
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

async function fileText(name) {
  return fs.readFile(path.join(dir, name), 'latin1').catch(() => '');
}

// One status record from a simulated unit; the program stores it before its closing pause.
async function report(registration, options) {
  await run(unitSim, ['status', '--port', String(unitPort), '--reg', registration, '--no-wait',
                      '--quiet', ...options]);
}

async function vehicles() {
  const answer = await fetch(`http://127.0.0.1:${webPort}/api/pojazdy`);
  return (await answer.json()).features.map((f) => f.properties);
}

before(async () => {
  assert.ok(program && unitSim, 'SERWER_PROGRAM and UNIT_SIM must name the built programs');
  dir = await fs.mkdtemp(path.join(os.tmpdir(), 'serwer_www_'));
  await fs.copyFile(program, path.join(dir, 'serwer'));
  await fs.chmod(path.join(dir, 'serwer'), 0o755);
  unitPort = await freePort();
  webPort = await freePort();
  await fs.writeFile(path.join(dir, 'serwer.ini'),
    `[Ustawienia]\r\nPort=${unitPort}\r\nKatalog=dane\r\nWWW=${webPort}\r\n`);
  const environment = { ...process.env };
  delete environment.DISPLAY;
  delete environment.WAYLAND_DISPLAY;
  delete environment.QT_QPA_PLATFORM;
  server = spawn(path.join(dir, 'serwer'), ['start'], { cwd: dir, env: environment,
                                                        stdio: 'ignore' });
  await waitFor('the program to start', async () =>
    (await fileText('log.txt')).includes('Usuwamy stare pliki svi'), 60000);
  assert.match(await fileText('log.txt'), new RegExp(`Widok WWW: http://127.0.0.1:${webPort}/`));

  await report('WX1', ['--lat', '52.2297', '--lon', '21.0122', '--speed', '54.2']);
  await report('WX2', ['--lat', '52.4064', '--lon', '16.9252', '--speed', '0']);
  await report('WX3', ['--lat', '50.0647', '--lon', '19.9450', '--speed', '12', '--gps', 'V']);
  await report('WX4', ['--lat', '54.3520', '--lon', '18.6466', '--time', '2020-01-01 10:00']);
  await report(hostile, ['--lat', '51.1079', '--lon', '17.0385', '--speed', '30']);
  await waitFor('five vehicles in the table', async () => (await vehicles()).length === 5);

  browser = await puppeteer.launch({
    executablePath: chromium,
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--window-size=1400,800'],
    defaultViewport: { width: 1400, height: 800 },
  });
  page = await browser.newPage();
  await page.setRequestInterception(true);
  page.on('request', (request) => {
    const url = new URL(request.url());
    if (url.hostname === '127.0.0.1') {
      request.continue();
    } else {
      request.abort();  // the map's tiles: the page must work without them
    }
  });
  await page.goto(`http://127.0.0.1:${webPort}/?odswiez=300`, { waitUntil: 'load' });
  await page.waitForFunction(() => document.querySelectorAll('#pojazdy tbody tr').length === 5);
  await page.evaluate(() => { window.sameDocument = true; });
});

after(async () => {
  await browser?.close();
  if (server && server.exitCode === null) {
    const ended = new Promise((resolve) => server.once('exit', resolve));
    server.kill('SIGTERM');
    await ended;
  }
  if (dir) {
    await fs.rm(dir, { recursive: true, force: true });
  }
});

function rowTexts() {
  return page.$$eval('#pojazdy tbody tr', (rows) => rows.map((row) => row.cells[0].textContent));
}

test('one marker per vehicle, labelled and coloured by state', async () => {
  const markers = await page.$$eval('path.pojazd', (paths) =>
    Object.fromEntries(paths.map((p) => [p.dataset.nazwa, p.dataset.stan])));
  assert.deepEqual(markers, { WX1: 'jazda', WX2: 'postoj', WX3: 'brak_gps', WX4: 'cisza',
                              [hostile]: 'jazda' });
  const labels = await page.$$eval('.leaflet-tooltip', (tips) => tips.map((t) => t.textContent));
  assert.deepEqual(labels.sort(), [hostile, 'WX1', 'WX2', 'WX3', 'WX4'].sort());
  const colours = await page.$$eval('path.pojazd', (paths) =>
    new Set(paths.map((p) => p.getAttribute('fill'))).size);
  assert.equal(colours, 4, 'four states, four colours');
});

test('the table has the grid columns, sorts on a click and filters as you type', async () => {
  const heads = await page.$$eval('#pojazdy th', (th) => th.map((h) => h.textContent));
  assert.equal(heads.length, 18);
  assert.equal(heads[0], 'Nazwa');
  assert.deepEqual(await rowTexts(), [hostile, 'WX1', 'WX2', 'WX3', 'WX4']);

  await page.click('th[data-pole="nazwa"]');
  assert.deepEqual(await rowTexts(), ['WX4', 'WX3', 'WX2', 'WX1', hostile]);
  await page.click('th[data-pole="nazwa"]');
  assert.deepEqual(await rowTexts(), [hostile, 'WX1', 'WX2', 'WX3', 'WX4']);

  await page.type('#filtr', 'wx2');
  assert.deepEqual(await rowTexts(), ['WX2']);
  await page.$eval('#filtr', (input) => { input.value = ''; });
  await page.type('#filtr', '</i>');
  assert.deepEqual(await rowTexts(), [hostile]);
  await page.$eval('#filtr', (input) => { input.value = ''; input.dispatchEvent(new Event('input')); });
  assert.equal((await rowTexts()).length, 5);
});

test('the hostile registration is text and makes no element', async () => {
  assert.equal(await page.$$eval('i', (elements) => elements.length), 0);
  const cell = await page.$eval('#pojazdy tbody tr', (row) => row.cells[0].innerHTML);
  assert.equal(cell, '&lt;i&gt;X&lt;/i&gt;');
});

test('a click on a vehicle shows its fields and today\'s route', async () => {
  await page.click('#pojazdy tbody tr:nth-child(2)');
  await page.waitForFunction(() => !document.getElementById('szczegoly').hidden);
  assert.equal(await page.$eval('#szczegoly-nazwa', (h) => h.textContent), 'WX1');
  const fields = await page.$$eval('#szczegoly-pola dd', (dd) => dd.map((d) => d.textContent));
  assert.ok(fields.includes('54.20 Km/h'), fields.join(' | '));
  await page.waitForFunction(() =>
    /Trasa z dzisiaj: (\d+ pozycj[aei]|brak pozycji w historii)\./.test(
      document.getElementById('trasa').textContent));
  assert.match(await page.$eval('#trasa-gpx', (a) => a.getAttribute('href')),
               /^\/api\/historia\.gpx\?pojazd=WX1$/);
});

test('positions refresh without reloading the page', async () => {
  await report('WX1', ['--lat', '52.2500', '--lon', '21.1000', '--speed', '0']);
  await page.waitForFunction(() => {
    const marker = document.querySelector('path.pojazd[data-nazwa="WX1"]');
    return marker && marker.dataset.stan === 'postoj';
  }, { timeout: 15000 });
  await report('WX5', ['--lat', '53.1325', '--lon', '23.1688', '--speed', '80']);
  await page.waitForFunction(() => document.querySelectorAll('#pojazdy tbody tr').length === 6,
                             { timeout: 15000 });
  assert.equal(await page.evaluate(() => window.sameDocument), true);
  assert.equal(await page.$$eval('path.pojazd', (paths) => paths.length), 6);
  if (process.env.SCREENSHOT) {
    await page.screenshot({ path: process.env.SCREENSHOT });
  }
});
