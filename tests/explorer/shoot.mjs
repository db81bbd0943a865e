// One screenshot of the explorer page as it opens (the sample, "fit" at
// 30 degrees), for the user's guide.
//   node tests/explorer/shoot.mjs ROOT OUT.png
import { openPage, pageUrl } from './browser.mjs';

const [root, out] = process.argv.slice(2);
if (!root || !out) {
  console.error('usage: node shoot.mjs ROOT OUT.png');
  process.exit(2);
}
const { browser, page, problems } = await openPage(pageUrl(root), { width: 1280, height: 940 });
try {
  if (problems.length) throw new Error(problems.join('\n'));
  await page.screenshot({ path: out });
} finally {
  await browser.close();
}
