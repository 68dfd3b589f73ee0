// Every web page of an unpacked release's docs/, opened from disk in headless
// Chromium with the network off: each image must load, and each link must
// reach a file of the release (and, with a #fragment, an element of that id
// in the page it names). Links to the web are not followed.
//
//   node docs_pages.mjs RELEASE_DIR NODE_MODULES
//
// Prints one line per fault; exit status 0 when there is none.
import fs from 'node:fs';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const [release, modules] = process.argv.slice(2);
if (!modules) {
  console.error('usage: docs_pages.mjs RELEASE_DIR NODE_MODULES');
  process.exit(2);
}
const { chromium } = createRequire(import.meta.url)(path.resolve(modules, 'playwright-core'));

function onPath(names) {
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of names) {
      const file = path.join(dir, name);
      if (fs.existsSync(file)) return file;
    }
  }
  return null;
}

const browser = onPath(['chromium', 'chromium-browser']);
if (!browser) {
  console.error('FAILED: no chromium on PATH (scripts/install-deps.sh installs it)');
  process.exit(1);
}
const docs = path.resolve(release, 'docs');
const pages = fs.readdirSync(docs).filter((f) => f.endsWith('.html')).sort();
if (pages.length === 0) {
  console.error('FAILED: no web page in ' + docs);
  process.exit(1);
}
const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'cabguard-docs-'));
const context = await chromium.launchPersistentContext(profile, {
  executablePath: browser,
  headless: true,
  offline: true,
  args: ['--no-sandbox', '--allow-file-access-from-files'],
});
const page = await context.newPage();
const ids = new Map(); // page file -> its element ids
async function idsOf(file) {
  if (!ids.has(file)) {
    await page.goto('file://' + file, { waitUntil: 'load' });
    ids.set(file, new Set(await page.evaluate(() => [...document.querySelectorAll('[id]')].map((e) => e.id))));
  }
  return ids.get(file);
}

const faults = [];
let images = 0;
let links = 0;
for (const name of pages) {
  const file = path.join(docs, name);
  await page.goto('file://' + file, { waitUntil: 'load' });
  const found = await page.evaluate(() => ({
    images: [...document.images].map((i) => ({ src: i.src, ok: i.complete && i.naturalWidth > 0 })),
    links: [...document.querySelectorAll('a[href]')].map((a) => a.href),
  }));
  for (const image of found.images) {
    images++;
    if (!image.ok) faults.push(`${name}: the image ${image.src} does not load`);
  }
  for (const href of found.links) {
    if (!href.startsWith('file:')) continue; // the web, or mail
    links++;
    const url = new URL(href);
    const target = fileURLToPath(url);
    if (!target.startsWith(path.resolve(release) + path.sep) || !fs.existsSync(target)) {
      faults.push(`${name}: the link ${href} leads to no file of the release`);
      continue;
    }
    const fragment = decodeURIComponent(url.hash.slice(1));
    if (fragment && target.endsWith('.html') && !(await idsOf(target)).has(fragment)) {
      faults.push(`${name}: the link ${href} names no place in ${path.basename(target)}`);
    }
  }
}
await context.close();
fs.rmSync(profile, { recursive: true, force: true });
for (const f of faults) console.log('FAIL: ' + f);
console.log(`${pages.length} pages, ${images} images, ${links} links to the release's files: ${faults.length} faults`);
process.exit(faults.length ? 1 : 0);
