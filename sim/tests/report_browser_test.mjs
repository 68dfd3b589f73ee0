// The report of a bundled example, opened from disk in headless Chromium with
// the network off: it must load without a console error, draw its charts and
// panel, and show at the cursor the values the trace has for that frame. The
// report of the run's call log (cabguard-sim report) must load as cleanly and
// show the same panel at the same cursor.
//
//   node report_browser_test.mjs SIM SCENARIO OUT_DIR NODE_MODULES
//
// Writes OUT_DIR/report.html, trace.csv, drive.log, drive.html and
// report.png and drive.png (screenshots for a person to look at). Exit
// status 0 when every check holds.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';

const [sim, scenario, outDir, modules] = process.argv.slice(2);
if (!modules) {
  console.error('usage: report_browser_test.mjs SIM SCENARIO OUT_DIR NODE_MODULES');
  process.exit(2);
}
const { chromium } = createRequire(import.meta.url)(path.resolve(modules, 'playwright-core'));

let failures = 0;
let passes = 0;
function check(ok, what, detail) {
  if (ok) {
    passes++;
    return;
  }
  failures++;
  console.error('FAILED: ' + what + (detail === undefined ? '' : ': ' + JSON.stringify(detail)));
}

function onPath(names) {
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of names) {
      const file = path.join(dir, name);
      try {
        fs.accessSync(file, fs.constants.X_OK);
        return file;
      } catch {
        // not here
      }
    }
  }
  return null;
}

function readCsv(file) {
  const [head, ...lines] = fs.readFileSync(file, 'utf8').trim().split('\n');
  const names = head.split(',');
  return lines.map((line) => {
    const cells = line.split(',');
    return Object.fromEntries(names.map((n, i) => [n, cells[i]]));
  });
}

// Drawn: the charts' canvases carry ink, the panel its lamps and displays.
async function drawnOn(page) {
  return page.evaluate(() => {
    const ink = (canvas) => {
      if (!canvas || !canvas.width) return 0;
      const d = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
      let n = 0;
      for (let i = 3; i < d.length; i += 4) if (d[i] > 0) n++;
      return n;
    };
    return {
      speed: ink(document.querySelector('#speed-chart canvas')),
      notch: ink(document.querySelector('#notch-chart canvas')),
      mode: ink(document.querySelector('#mode-chart canvas')),
      timeline: ink(document.getElementById('timeline')),
      lamps: document.querySelectorAll('#panel .lamp').length,
      sounds: document.querySelectorAll('#panel .sound').length,
      title: document.getElementById('title').textContent,
    };
  });
}

// What the panel and the readouts show at the cursor.
async function panelOn(page) {
  return page.evaluate(() => {
    const value = (sel) => document.querySelector(sel)?.dataset.value;
    const lamps = {};
    for (const l of document.querySelectorAll('#panel .lamp')) lamps[l.dataset.panel] = Number(l.dataset.value);
    const sounds = {};
    for (const s of document.querySelectorAll('#panel .sound')) sounds[s.dataset.sound] = Number(s.dataset.value);
    return {
      frame: Number(document.getElementById('frame').dataset.frame),
      time: Number(value('#readout-time')),
      speed: Number(value('#readout-speed')),
      brake: Number(value('#readout-brake')),
      imposed: document.getElementById('readout-brake').dataset.imposed === '1',
      power: Number(value('#readout-power')),
      mode: Number(value('#readout-mode')),
      sectionSpeed: Number(value('[data-panel="74"]')),
      digits: value('#digits'),
      lamps,
      sounds,
    };
  });
}

// The page at file, with what it logs as errors and what it fetches.
async function open(page, file) {
  const errors = [];
  const fetched = [];
  page.on('console', (m) => m.type() === 'error' && errors.push(m.text()));
  page.on('pageerror', (e) => errors.push(String(e)));
  page.on('request', (r) => {
    if (!r.url().startsWith('file:') && !r.url().startsWith('data:')) fetched.push(r.url());
  });
  await page.goto('file://' + file, { waitUntil: 'load' });
  const ready = await page.evaluate(() => window.cabguardReport !== undefined);
  if (!ready) throw new Error('the page did not start: ' + JSON.stringify(errors));
  return { page, errors, fetched };
}

fs.mkdirSync(outDir, { recursive: true });
const report = path.resolve(outDir, 'report.html');
const tracePath = path.resolve(outDir, 'trace.csv');
const logPath = path.resolve(outDir, 'drive.log');
const driveReport = path.resolve(outDir, 'drive.html');
for (const f of [report, tracePath, logPath, driveReport]) fs.rmSync(f, { force: true });
execFileSync(sim, ['run', scenario, '--report', report, '--trace', tracePath, '--record', logPath, '--quiet'],
  { stdio: 'inherit' });
execFileSync(sim, ['report', logPath, '--settings-dir', path.dirname(scenario), '--output', driveReport, '--quiet'],
  { stdio: 'inherit' });
const trace = readCsv(tracePath);

const browser = onPath(['chromium', 'chromium-browser']);
if (!browser) {
  console.error('FAILED: no chromium on PATH (scripts/install-deps.sh installs it)');
  process.exit(1);
}
const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'cabguard-report-'));
const context = await chromium.launchPersistentContext(profile, {
  executablePath: browser,
  headless: true,
  offline: true,
  chromiumSandbox: process.getuid ? process.getuid() !== 0 : true,
  viewport: { width: 1480, height: 1000 },
  args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync'],
});
try {
  const { page, errors, fetched } = await open(context.pages()[0] || (await context.newPage()), report);

  const drawn = await drawnOn(page);
  // Every speed the panel shows as the limit lies within the speed axis.
  const axis = await page.evaluate(() => window.cabguardReport.speedAxis());
  const shownLimits = trace.filter((r) => r.mode === '3' && r.section_speed_kmh !== '').map((r) => Number(r.section_speed_kmh));
  check(shownLimits.length > 0, 'the example shows a section speed', shownLimits.length);
  check(Math.max(...shownLimits) <= axis.max, 'the shown limit lies within the speed axis', [Math.max(...shownLimits), axis]);
  for (const k of ['speed', 'notch', 'mode', 'timeline']) check(drawn[k] > 1000, k + ' chart drawn', drawn[k]);
  check(drawn.lamps >= 20 && drawn.sounds === 9, 'panel lamps and sounds drawn', drawn);
  check(drawn.title.length > 0, 'title shown', drawn.title);

  // The cursor at a known time, on the time axis: a frame well inside the
  // first intervention, where the section displays and bars are lit.
  await page.click('#x-time');
  const first = trace.findIndex((r) => r.brake !== r.driver_brake || r.power !== r.driver_power);
  check(first > 0, 'the example intervenes', first);
  const target = Math.min(trace.length - 1, first + 45);
  const time = Number(trace[target].time_s);
  const box = await page.evaluate(() => window.cabguardReport.plotBox());
  const x = await page.evaluate((t) => window.cabguardReport.pageX(t), time);
  await page.mouse.move(x, box.top + box.height / 2);
  const shown = await panelOn(page);
  // One pixel of the chart spans about this much time.
  const perPixel = Number(trace[trace.length - 1].time_s) / box.width;
  check(Math.abs(shown.time - time) <= perPixel + 1e-9, 'the panel shows the frame at the cursor', { time, shown: shown.time, perPixel });
  const row = trace[shown.frame];
  check(row !== undefined, 'the frame shown is in the trace', shown.frame);
  if (row) {
    const near = (a, b, tol) => Math.abs(Number(a) - Number(b)) <= tol;
    check(near(shown.time, row.time_s, 1e-4), 'time', [shown.time, row.time_s]);
    check(near(shown.speed, row.speed_kmh, 2e-3), 'speed', [shown.speed, row.speed_kmh]);
    check(shown.brake === Number(row.brake) && shown.power === Number(row.power), 'returned notches', [shown.brake, shown.power, row.brake, row.power]);
    check(shown.mode === Number(row.mode), 'mode', [shown.mode, row.mode]);
    check(shown.mode === 3, 'the chosen frame is in section mode', shown.mode);
    check(shown.imposed === (row.imposed !== ''), 'imposed notch', [shown.imposed, row.imposed]);
    check(shown.lamps[3] === Number(row.approach_lamp), 'approach lamp', [shown.lamps[3], row.approach_lamp]);
    // The trace leaves a blank display empty and names sound commands.
    const blank = shown.sectionSpeed === -10 || shown.sectionSpeed === -20;
    check(blank ? row.section_speed_kmh === '' : shown.sectionSpeed === Number(row.section_speed_kmh),
      'section speed display', [shown.sectionSpeed, row.section_speed_kmh]);
    const digits = shown.digits.split(',').map(Number);
    const lit = digits.filter((d) => d !== 10).length > 0;
    const tenths = digits.reduce((sum, d, i) => (d === 10 ? sum : sum + d * [10000, 1000, 100, 10, 1][i]), 0);
    check(lit ? near(tenths / 10, row.target_distance_m, 1e-9) : row.target_distance_m === '',
      'distance digits', [shown.digits, row.target_distance_m]);
    const command = (v) => ({ 2: '', 1: 'start', [-10000]: 'silence', 0: 'on' }[v] ?? String(v));
    check(command(shown.sounds[4]) === row.code_bell && command(shown.sounds[5]) === row.pattern_bell &&
      command(shown.sounds[6]) === row.section_bell, 'bells', [shown.sounds, row.code_bell, row.pattern_bell, row.section_bell]);
    check(shown.digits !== '10,10,10,10,10' && !blank, 'the chosen frame shows the section displays', shown);
  }

  // A frame step with the keyboard moves the panel on by exactly one frame.
  await page.keyboard.press('ArrowRight');
  const next = await page.evaluate(() => Number(document.getElementById('frame').dataset.frame));
  check(next === shown.frame + 1, 'the right arrow steps one frame', [shown.frame, next]);

  await page.screenshot({ path: path.resolve(outDir, 'report.png'), fullPage: true });
  check(errors.length === 0, 'no console error', errors);
  check(fetched.length === 0, 'nothing fetched from the network', fetched);

  // The recorded drive's report: drawn as cleanly, no verdict, and at the
  // same cursor the same frame on the panel.
  const drive = await open(await context.newPage(), driveReport);
  const driveDrawn = await drawnOn(drive.page);
  for (const k of ['speed', 'notch', 'mode', 'timeline']) check(driveDrawn[k] > 1000, 'drive: ' + k + ' chart drawn', driveDrawn[k]);
  const badge = await drive.page.evaluate(() => document.getElementById('verdict').textContent);
  check(badge.includes('recorded drive'), 'drive: shown as a recorded drive without a verdict', badge);
  await drive.page.click('#x-time');
  const driveBox = await drive.page.evaluate(() => window.cabguardReport.plotBox());
  const driveX = await drive.page.evaluate((t) => window.cabguardReport.pageX(t), time);
  await drive.page.mouse.move(driveX, driveBox.top + driveBox.height / 2);
  // The host's clock counts whole milliseconds, the run's own time does not.
  const { time: driveTime, ...drivePanel } = await panelOn(drive.page);
  const { time: runTime, ...runPanel } = shown;
  check(Math.abs(driveTime - runTime) <= 1e-3, 'drive: the time at the cursor', [driveTime, runTime]);
  check(JSON.stringify(drivePanel) === JSON.stringify(runPanel), 'drive: the same panel at the same cursor', [drivePanel, runPanel]);
  await drive.page.screenshot({ path: path.resolve(outDir, 'drive.png'), fullPage: true });
  check(drive.errors.length === 0, 'drive: no console error', drive.errors);
  check(drive.fetched.length === 0, 'drive: nothing fetched from the network', drive.fetched);

  // A pattern run's report draws the braking curve the plug-in held, within
  // the axis, and the protection's first brake comes in the frame where the
  // train's speed reached it.
  const patternScenario = path.resolve(path.dirname(scenario), '..', 'pattern_stop', 'pattern_stop.json');
  const patternReport = path.resolve(outDir, 'pattern.html');
  const patternTrace = path.resolve(outDir, 'pattern.csv');
  execFileSync(sim, ['run', patternScenario, '--report', patternReport, '--trace', patternTrace, '--quiet'], { stdio: 'inherit' });
  const rows = readCsv(patternTrace);
  const pattern = await open(await context.newPage(), patternReport);
  const curve = await pattern.page.evaluate(() => ({
    points: window.cabguardReport.curvePoints,
    axis: window.cabguardReport.speedAxis(),
    values: Array.from({ length: window.cabguardReport.frames }, (_, f) => window.cabguardReport.curveAt(f)),
  }));
  check(curve.points > 100, 'pattern: the braking curve is drawn', curve.points);
  check(curve.values.length === rows.length, 'pattern: a curve value for every frame', [curve.values.length, rows.length]);
  const held = curve.values.filter((v) => v >= 0);
  check(held.length > 0 && Math.max(...held) <= curve.axis.max, 'pattern: the braking curve lies within the axis', [Math.max(...held), curve.axis]);
  const braked = rows.findIndex((r) => Number(r.brake) > Number(r.driver_brake));
  check(braked > 0, 'pattern: the protection brakes', braked);
  // The frame's permits are combined at the start of the next cycle: the
  // brake comes in the frame the speed reached the curve, or the next.
  const reached = rows.findIndex((r, f) => curve.values[f] >= 0 && Number(r.speed_kmh) >= curve.values[f] - 1e-3);
  check(braked > 0 && (braked === reached || braked === reached + 1),
    'pattern: the first brake comes where the speed reaches the curve',
    { braked, reached, at: reached >= 0 ? [rows[reached].speed_kmh, curve.values[reached]] : null });
  await pattern.page.screenshot({ path: path.resolve(outDir, 'pattern.png'), fullPage: true });
  check(pattern.errors.length === 0, 'pattern: no console error', pattern.errors);
} finally {
  await context.close();
  fs.rmSync(profile, { recursive: true, force: true });
}
console.log(passes + ' passed, ' + failures + ' failed');
process.exit(failures ? 1 : 0);
