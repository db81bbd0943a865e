// Debian's Chromium, headless, driven by playwright-core (no browser is
// downloaded), with the page's network cut off: every request that is not
// for a file:// address is aborted and recorded.
import { chromium } from 'playwright-core';
import { pathToFileURL } from 'node:url';
import { resolve } from 'node:path';

export const pageUrl = (root) => pathToFileURL(resolve(root, 'docs/explorer/index.html')).href;

export async function openPage(url, { width = 1360, height = 900 } = {}) {
  const args = ['--headless=new', '--disable-gpu', '--no-first-run', '--disable-extensions'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await chromium.launch({
    executablePath: process.env.PT_CHROMIUM || '/usr/bin/chromium',
    args,
  });
  const context = await browser.newContext({ viewport: { width, height }, deviceScaleFactor: 1 });
  await context.setOffline(true);
  const requests = [];
  await context.route('**/*', (route) => {
    const address = route.request().url();
    requests.push(address);
    if (address.startsWith('file:')) return route.continue();
    return route.abort();
  });
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
  page.on('console', (message) => {
    if (message.type() === 'error') problems.push(`console: ${message.text()}`);
  });
  await page.goto(url);
  await page.waitForSelector('body[data-ready="yes"]', { timeout: 20000 });
  return { browser, page, requests, problems };
}
