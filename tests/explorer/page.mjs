// The explorer page as a user meets it: docs/explorer/index.html opened
// from file:// in Debian's Chromium with the network off.  It sets the
// arguments through the page's controls and compares the 1:1 canvas with
// pictures made outside the browser, checks the REALbasic line, each recipe
// button against the guide's worked examples, the drags, the lossless
// buttons and what the page says for calls the plug-in refuses; that the
// code line is never one the fields do not say (a field without a valid
// value marks the line and the picture as not current), the centre marker
// after a lossless method, and "fit" at angles whose product with the
// plug-in's pi overflows; each resampling kind and the "straighten"
// recipe against the DLL's call for the line shown, at three window
// widths, and what the page says where vor_Straighten has no rectangle;
// the layout at three window widths, the zoom as the new picture's size
// changes, where refusals are said, and what the
// page does and says as pictures are opened (photographs with orientation
// tags among them); that no action moves a control and that after every
// button the code line is in view.
//   node tests/explorer/page.mjs ROOT OUT_DIR
// OUT_DIR holds sample.bmp (docs/sample.png as a 24-bit file), the
// expected results: native-*.bmp from the native build, dll-*.bmp from the
// DLL under Wine (with pthost's words for each vor_Straighten call in
// dll-straighten-*.txt, where a Nil leaves no picture), and pthost's own
// words: pthost-info.txt (what the DLL
// registers) and pthost-wide.txt (a call for a picture 40000 wide); the
// pictures to open: sample.jpg, small.png (41 x 29), large.png (4096 x
// 4096), thin.png (1000 x 2) and photos/ (tests/explorer/make_photos.py, with photos.txt, and
// pthost-NAME.bmp: three of them as pthost reads them) (scripts:
// tests/explorer/run.sh).  The test writes its screenshots
// there: page-400.png, page-800.png, page-1300.png.
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { openPage, pageUrl } from './browser.mjs';

const [root, outDir] = process.argv.slice(2);
if (!root || !outDir) {
  console.error('usage: node page.mjs ROOT OUT_DIR');
  process.exit(2);
}

let failures = 0;
function check(ok, what, detail = '') {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}${!ok && detail ? `: ${detail}` : ''}`);
  if (!ok) ++failures;
}

// A 24-bit bottom-up .bmp as RGBA rows, top row first.
function readBmp(path) {
  const bytes = readFileSync(path);
  const offset = bytes.readUInt32LE(10), width = bytes.readInt32LE(18), height = bytes.readInt32LE(22);
  if (bytes.readUInt16LE(28) !== 24 || height <= 0) throw new Error(`${path}: not a 24-bit bottom-up file`);
  const stride = (3 * width + 3) & ~3;
  const data = new Uint8Array(width * height * 4);
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) {
      const at = offset + (height - 1 - y) * stride + 3 * x, out = 4 * (y * width + x);
      data[out] = bytes[at + 2];
      data[out + 1] = bytes[at + 1];
      data[out + 2] = bytes[at];
      data[out + 3] = 255;
    }
  }
  return { width, height, data };
}

// The mirror image, left to right, of an RGBA picture.
function mirrored(image) {
  const { width, height, data } = image;
  const out = new Uint8Array(data.length);
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) {
      const from = 4 * (y * width + x), to = 4 * (y * width + width - 1 - x);
      out.set(data.subarray(from, from + 4), to);
    }
  }
  return { width, height, data: out };
}

// The quarter turn clockwise of an RGBA picture.
function turned90(image) {
  const { width, height, data } = image;
  const out = new Uint8Array(data.length);
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) {
      const to = 4 * (x * height + (height - 1 - y));
      out.set(data.subarray(4 * (y * width + x), 4 * (y * width + x) + 4), to);
    }
  }
  return { width: height, height: width, data: out };
}

// The mirror images across the diagonals: top-left to bottom-right (the
// transpose), top-right to bottom-left (the transverse).
function mirroredDiagonally(image, transverse) {
  const { width, height, data } = image;
  const out = new Uint8Array(data.length);
  for (let y = 0; y < width; ++y) {
    for (let x = 0; x < height; ++x) {
      const [fx, fy] = transverse ? [width - 1 - y, height - 1 - x] : [y, x];
      out.set(data.subarray(4 * (fy * width + fx), 4 * (fy * width + fx) + 4), 4 * (y * height + x));
    }
  }
  return { width: height, height: width, data: out };
}

async function shownPixels(page) {
  return page.evaluate(() => {
    const canvas = document.getElementById('actual');
    const image = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height);
    return { width: image.width, height: image.height, data: Array.from(image.data) };
  });
}

// How a picture shown differs from the one expected, in words, or '' where
// every pixel is the same.
function pixelDifference(shown, expected) {
  if (shown.width !== expected.width || shown.height !== expected.height) {
    return `${shown.width} x ${shown.height} shown, ${expected.width} x ${expected.height} expected`;
  }
  let differing = 0, first = '';
  for (let i = 0; i < expected.data.length; i += 4) {
    for (let k = 0; k < 3; ++k) {
      if (shown.data[i + k] !== expected.data[i + k]) {
        if (!differing) first = ` (first at pixel ${i / 4 % expected.width}, ${Math.floor(i / 4 / expected.width)})`;
        ++differing;
        break;
      }
    }
  }
  return differing ? `${differing} of ${expected.width * expected.height} pixels differ${first}` : '';
}

function comparePixels(shown, expected, what) {
  const difference = pixelDifference(shown, expected);
  check(!difference, what, difference);
}

const code = (page) => page.locator('#code').textContent();
const hex = (colour) => colour.replace(/^&c/i, '').toUpperCase();
const status = (page) => page.locator('#status').textContent();

// Types into a field as a user does: everything selected, the new text typed.
async function setField(page, id, value) {
  await page.fill(`#${id}`, String(value));
}

// Types a text into a field one key at a time, as a user does, so that
// every prefix of it passes through the field.
async function typeField(page, id, text) {
  await page.fill(`#${id}`, '');
  await page.locator(`#${id}`).pressSequentially(text);
}

// The code line that the fields say, by this test's own reading of them
// (a decimal number, an Integer, &cRRGGBB), or null when one of them says
// none.
async function lineOfFields(page) {
  const texts = await page.evaluate(() =>
    Object.fromEntries(['Angle', 'rCx', 'rCy', 'spL', 'spT', 'dpW', 'dpH', 'Bgc', 'Resampling'].map(
      (id) => [id, document.getElementById(id).value])));
  const number = (text, integer) => {
    if (!/^\s*[+-]?(\d+\.?\d*|\.\d+)(e[+-]?\d+)?\s*$/i.test(text)) return null;
    const value = Number(text);
    if (!Number.isFinite(value) || (value === 0 && /[1-9]/.test(text.split(/e/i)[0]))) return null;
    if (integer && !(Number.isInteger(value) && value >= -(2 ** 31) && value < 2 ** 31)) return null;
    return String(value + 0).replace('e+', 'e');
  };
  const parts = ['Angle', 'rCx', 'rCy'].map((id) => number(texts[id], false))
    .concat(['spL', 'spT', 'dpW', 'dpH'].map((id) => number(texts[id], true)));
  // A colour as pthost takes one; the line writes its red, green and blue.
  const colour = /^\s*(?:&c([0-9a-f]{6})|(?:&h|0x)([0-9a-f]{1,8}))\s*$/i.exec(texts.Bgc);
  if (parts.includes(null) || !colour) return null;
  const rgb = (parseInt(colour[1] || colour[2], 16) & 0xFFFFFF).toString(16).toUpperCase().padStart(6, '0');
  // Bilinear is vor_Rotate's own; another kind is vor_RotateWith's ninth argument.
  if (texts.Resampling === '1') return `p = pic.vor_Rotate(${parts.join(', ')}, &c${rgb})`;
  return `p = pic.vor_RotateWith(${parts.join(', ')}, &c${rgb}, ${texts.Resampling})`;
}

// The page's promise: while it says the line is current, the line is what
// the fields say and Copy is on; while it is not, Copy is off and it says
// why.
async function lineState(page) {
  const current = await page.evaluate(() => document.body.dataset.current);
  const copyOff = await page.locator('#copy').isDisabled();
  const stale = await page.locator('#stale').isVisible() ? await page.locator('#stale').textContent() : '';
  return { current: current === 'yes', copyOff, stale, line: await code(page), fields: await lineOfFields(page) };
}

// The worked examples of the guide's recipes: recipe, inputs, call.
function guideRecipeExamples() {
  const guide = readFileSync(join(root, 'docs/guide.md'), 'utf8');
  const marker = guide.indexOf('<!-- checked: recipe examples -->');
  if (marker < 0) throw new Error('docs/guide.md has no recipe examples table');
  const rows = guide.slice(marker).split('\n').slice(1);
  const examples = [];
  for (const line of rows.slice(2)) {
    if (!line.startsWith('|')) break;
    const cells = line.split('|').slice(1, -1).map((cell) => cell.trim());
    const inputs = {};
    for (const pair of cells[2].split(',')) {
      const [name, value] = pair.split('=').map((part) => part.trim());
      inputs[name] = value;
    }
    examples.push({ recipe: cells[0], picture: cells[1], inputs, call: cells[3].replace(/`/g, '') });
  }
  return examples;
}

async function drag(page, selector, from, dx, dy) {
  await page.locator(selector).scrollIntoViewIfNeeded();
  const box = await page.locator(selector).boundingBox();
  const x = box.x + (from === 'centre' ? box.width / 2 : from.x);
  const y = box.y + (from === 'centre' ? box.height / 2 : from.y);
  await page.mouse.move(x, y);
  await page.mouse.down();
  await page.mouse.move(x + dx / 2, y + dy / 2, { steps: 3 });
  await page.mouse.move(x + dx, y + dy, { steps: 3 });
  await page.mouse.up();
}

// The page's layout at the window's width: how wide the document is, where
// the controls stand, the zoomed view's box and whether it shows all of the
// zoomed picture and both handles, and where the code line breaks (the
// character before each new line's first).
async function layout(page) {
  return page.evaluate(() => {
    const box = (element) => element.getBoundingClientRect();
    const aside = box(document.querySelector('aside')), view = box(document.querySelector('section.view'));
    const stage = document.getElementById('stage'), s = box(stage);
    const shows = (id) => {
      const r = box(document.getElementById(id)), x = r.left + r.width / 2, y = r.top + r.height / 2;
      return x >= s.left && x <= s.right && y >= s.top && y <= s.bottom && x >= 0 && x <= innerWidth;
    };
    const breaksAfter = [];
    let lines = 1, lineTop = null, previous = '';
    const walker = document.createTreeWalker(document.getElementById('code'), NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      for (let i = 0; i < node.length; ++i) {
        if (node.data[i] !== ' ') {
          const range = document.createRange();
          range.setStart(node, i);
          range.setEnd(node, i + 1);
          const top = range.getBoundingClientRect().top;
          if (lineTop !== null && top > lineTop + 4) {
            breaksAfter.push(previous);
            ++lines;
          }
          lineTop = top;
        }
        previous = node.data[i];
      }
    }
    return {
      documentWidth: document.documentElement.scrollWidth, innerWidth,
      stacked: aside.bottom <= view.top + 1, beside: aside.right <= view.left + 1,
      stage: { left: Math.round(s.left), right: Math.round(s.right), width: Math.round(s.width), height: Math.round(s.height) },
      wholePicture: stage.scrollWidth <= stage.clientWidth && stage.scrollHeight <= stage.clientHeight,
      handles: shows('marker') && shows('corner'),
      lines, breaksAfter,
    };
  });
}

// Waits until the page has laid itself out again (two frames).
const settled = (page) => page.evaluate(() =>
  new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));

// What the page says of a recipe it refuses ({text, beside: in the
// recipes' word slot right below their buttons, naming the recipe, whose
// button alone is marked}), or null while it says nothing there.
async function refusal(page, recipe) {
  return page.evaluate((name) => {
    const said = document.getElementById('recipe-word');
    if (!said || !said.classList.contains('refusal') || !said.textContent.trim()) return null;
    const r = said.getBoundingClientRect(), recipes = document.querySelector('.recipes').getBoundingClientRect();
    const marked = [...document.querySelectorAll('button.recipe.refused')].map((button) => button.id);
    return { text: said.textContent, beside: said.textContent.startsWith(`"${name}"`) &&
             marked.join() === `recipe-${name}` && r.top >= recipes.bottom - 1 && r.top - recipes.bottom < 20 };
  }, recipe);
}

// The zoom shown and whether the zoomed canvas is the picture at that zoom
// (with its margin of 24 pixels all round).
async function zoomShown(page) {
  return page.evaluate(() => {
    const zoom = Number(document.getElementById('zoom').value);
    const actual = document.getElementById('actual'), zoomed = document.getElementById('zoomed');
    return { zoom, drawn: zoomed.width === Math.ceil(actual.width * zoom) + 48 &&
                          zoomed.height === Math.ceil(actual.height * zoom) + 48 };
  });
}

// Whether the rotation's controls are marked as not in use (dimmed, with a
// caption naming the method shown, the drag hint gone).
async function rotationIdle(page) {
  return page.evaluate(() => {
    const rotation = document.getElementById('rotation'), caption = document.getElementById('rotation-idle');
    const hint = document.getElementById('drag-hint');
    if (!rotation || !caption || !hint) return { idle: false, active: false };
    const dimmed = Number(getComputedStyle(rotation).opacity) < 1;
    const shown = (element) => element.getClientRects().length > 0 && !element.hidden &&
      element.textContent.trim() !== '';
    return { idle: dimmed && shown(caption) && !shown(hint), active: !dimmed && !shown(caption) && shown(hint),
             caption: caption.textContent };
  });
}

const { browser, page, requests, problems } = await openPage(pageUrl(root));
try {
  const sample = readBmp(join(outDir, 'sample.bmp'));

  // Loading: nothing but the page's own files, no errors.
  check(requests.length > 0 && requests.every((address) => address.startsWith('file:')),
        'the page loads only file:// addresses with the network off', requests.join(' '));
  check(requests.length === 3, 'the page loads itself and its two scripts, nothing else', requests.join(' '));
  check((await code(page)) === 'p = pic.vor_Rotate(30, 73.5, 66.5, 13, 26, 146, 132, &cFFFFFF)' &&
        (await lineState(page)).current, 'it opens with fit at 30 degrees, current', await code(page));

  // At 400, 800 and 1300 pixels wide (a screenshot of each in OUT_DIR):
  // nothing scrolls sideways, the view holds the zoomed picture and its
  // handles, the code line breaks between arguments only (also a long one),
  // and the centre marker drags by its zoom.
  const longAngle = '-1.7976931348623157e308';
  for (const [width, arrangement] of [[400, 'stacked'], [800, 'beside'], [1300, 'beside']]) {
    await page.setViewportSize({ width, height: 900 });
    await page.evaluate(() => scrollTo(0, 0));
    await settled(page);
    const shown = await layout(page);
    await page.screenshot({ path: join(outDir, `page-${width}.png`), fullPage: true });
    check(shown.documentWidth <= width && shown[arrangement] && shown.stage.left >= 0 && shown.stage.right <= width &&
          shown.stage.width >= 200 && shown.wholePicture && shown.handles,
          `${width} px wide: no sideways scrolling, the controls ${arrangement === 'stacked' ? 'above' : 'beside'} ` +
          'the view, which shows the zoomed picture and its handles', JSON.stringify(shown));
    await setField(page, 'Angle', longAngle);
    const long = await layout(page);
    await setField(page, 'Angle', 30);
    check([shown, long].every((l) => l.breaksAfter.every((c) => c === ' ' || c === '(') && l.lines <= 4) &&
          long.documentWidth <= width,
          `${width} px wide: the code line breaks only between arguments, also with Angle ${longAngle}`,
          JSON.stringify([shown.breaksAfter, long.breaksAfter, long.documentWidth]));
    const { zoom } = await zoomShown(page);
    await drag(page, '#marker', 'centre', 8 * zoom, -8 * zoom);
    check((await code(page)) === 'p = pic.vor_Rotate(30, 81.5, 74.5, 13, 26, 146, 132, &cFFFFFF)',
          `${width} px wide: dragging the centre marker 8 picture pixels right and up`, await code(page));
    await page.click('#recipe-fit');
  }
  await page.setViewportSize({ width: 1360, height: 900 });
  await settled(page);

  // The guide's example, through the controls: another angle first, then
  // 30 and the "fit" button.
  await setField(page, 'Angle', 17);
  check((await code(page)).startsWith('p = pic.vor_Rotate(17, '), 'the Angle field reaches the code line');
  await setField(page, 'Angle', 30);
  await page.click('#recipe-fit');
  const fit30 = 'p = pic.vor_Rotate(30, 73.5, 66.5, 13, 26, 146, 132, &cFFFFFF)';
  const fit30Fields = { Angle: '30', rCx: '73.5', rCy: '66.5', spL: '13', spT: '26', dpW: '146', dpH: '132', Bgc: '&cFFFFFF' };
  check((await code(page)) === fit30, 'fit at 30 degrees: the REALbasic line', await code(page));
  check((await status(page)).includes('146 × 132') && (await status(page)).includes('vor_GetImageTransError 0'),
        'fit at 30 degrees: the status line', await status(page));
  const shownFit = await shownPixels(page);
  comparePixels(shownFit, readBmp(join(outDir, 'native-fit30.bmp')), 'fit at 30 degrees: pixels equal the native build\'s');
  comparePixels(shownFit, readBmp(join(outDir, 'dll-fit30.bmp')), 'fit at 30 degrees: pixels equal the DLL\'s under Wine');

  // Every argument through its own field, the colour as a REALbasic literal.
  const fields = { Angle: 200, rCx: 72.5, rCy: 60.5, spL: 12, spT: 20, dpW: 144, dpH: 120, Bgc: '&c3366CC' };
  for (const [id, value] of Object.entries(fields)) await setField(page, id, value);
  check((await code(page)) === 'p = pic.vor_Rotate(200, 72.5, 60.5, 12, 20, 144, 120, &c3366CC)',
        'each field reaches the code line', await code(page));
  const shownFields = await shownPixels(page);
  comparePixels(shownFields, readBmp(join(outDir, 'native-fields.bmp')),
                'arguments typed into the fields: pixels equal the native build\'s');
  comparePixels(shownFields, readBmp(join(outDir, 'dll-fields.bmp')),
                'arguments typed into the fields: pixels equal the DLL\'s under Wine');
  await setField(page, 'Bgc', '&cFFFFFF');

  // Against the DLL: multiples of 90 degrees, where the x87's sine and
  // cosine differ from other libraries', and -331 degrees, where a module
  // with the C library's sine gives 735 other bytes.
  for (const [name, angle, recipe] of [['middle90', 90, 'middle'], ['middle-270', -270, 'middle'],
                                       ['fit180', 180, 'fit'], ['fit-331', -331, 'fit']]) {
    await setField(page, 'Angle', angle);
    await page.click(`#recipe-${recipe}`);
    comparePixels(await shownPixels(page), readBmp(join(outDir, `dll-${name}.bmp`)),
                  `${recipe} at ${angle} degrees: pixels equal the DLL's under Wine`);
  }

  // "fit" is what vor_RotateFit does in one call: while the arguments are
  // fit's the page shows that call's line too, and the picture is the DLL's
  // vor_RotateFit's (also where the angle overflows); an argument changed,
  // the line goes.
  const oneCall = () => page.evaluate(() => {
    const row = document.getElementById('fit-code-row');
    return row && row.classList.contains('shown') ? document.getElementById('fit-code').textContent : null;
  });
  for (const angle of ['30', '-331', '1e308']) {
    await setField(page, 'Angle', angle);
    await page.click('#recipe-fit');
    check(await oneCall() === `p = pic.vor_RotateFit(${angle}, &cFFFFFF)`, `fit at ${angle}: the vor_RotateFit line too`,
          String(await oneCall()));
    comparePixels(await shownPixels(page), readBmp(join(outDir, `dll-rotatefit${angle}.bmp`)),
                  `fit at ${angle}: pixels equal the DLL's vor_RotateFit under Wine`);
  }
  for (const [id, value, shown] of [['spL', '2', false], ['spL', '1', true], ['Bgc', '&c000000', true],
                                    ['Angle', 'x', false]]) {
    await setField(page, id, value);
    const line = await oneCall();
    check(shown ? line !== null && line.endsWith(`, &c${hex(await page.inputValue('#Bgc'))})`) : line === null,
          `fit at 1e308, then ${id} ${value}: ${shown ? 'the' : 'no'} vor_RotateFit line`, String(line));
  }
  await setField(page, 'Bgc', '&cFFFFFF');

  // Each resampling kind and "straighten", at each of the three widths:
  // the line the page shows is vor_Rotate's (bilinear) or vor_RotateWith's,
  // and while a method's one call gives the same picture, vor_RotateFit's
  // (vor_RotateFitWith's) or vor_Straighten's; every picture shown equals
  // the DLL's for the line shown.  "straighten" fills the fields with the
  // rectangle the DLL's vor_Straighten gives, placed by the fit's rule
  // about the picture's middle.
  const withKind = (method, args, kind) => kind === 1 ? `p = pic.${method}(${args})` :
    `p = pic.${method}With(${args}, ${kind})`;
  const straightened = (kind) => readBmp(join(outDir, `dll-straighten-sample10-${kind}.bmp`));
  const straightenFields = (kind) => {
    const { width: dw, height: dh } = straightened(kind);
    return `10, ${(dw + 1) / 2}, ${(dh + 1) / 2}, ${(dw - sample.width) / 2}, ${(dh - sample.height) / 2}, ` +
      `${dw}, ${dh}, &cFFFFFF`;
  };
  const kindCases = [
    ['arguments typed into the fields (no method\'s own)', async () => {
      for (const [id, value] of Object.entries({ ...fields, rCx: 70.5 })) await setField(page, id, value);
    }, (k) => withKind('vor_Rotate', '200, 70.5, 60.5, 12, 20, 144, 120, &c3366CC', k), () => null,
    (k) => `dll-typed-${k}.bmp`],
    ['"fit" at 30', async () => {
      await setField(page, 'Bgc', '&cFFFFFF');
      await setField(page, 'Angle', 30);
      await page.click('#recipe-fit');
    }, (k) => withKind('vor_Rotate', k === 2 ? '30, 74.5, 67.5, 14, 27, 148, 134, &cFFFFFF' :
      '30, 73.5, 66.5, 13, 26, 146, 132, &cFFFFFF', k),
    (k) => withKind('vor_RotateFit', '30, &cFFFFFF', k),
    (k) => (k === 1 ? 'dll-rotatefit30.bmp' : `dll-fit30-${k}.bmp`)],
    ['"straighten" at 10', async () => {
      await setField(page, 'Bgc', '&cFFFFFF');
      await setField(page, 'Angle', 10);
      await page.click('#recipe-straighten');
    }, (k) => withKind('vor_Rotate', straightenFields(k), k), (k) => `p = pic.vor_Straighten(10, ${k})`,
    (k) => `dll-straighten-sample10-${k}.bmp`],
  ];
  for (const width of [400, 800, 1300]) {
    await page.setViewportSize({ width, height: 900 });
    await settled(page);
    for (const kind of [0, 1, 2]) {
      await page.selectOption('#Resampling', String(kind));
      for (const [what, act, line, oneCallExpected, file] of kindCases) {
        await act();
        const now = await lineState(page);
        const difference = pixelDifference(await shownPixels(page), readBmp(join(outDir, file(kind))));
        const said = await oneCall();
        check(now.current && now.line === line(kind) && now.line === now.fields && said === oneCallExpected(kind) &&
              !difference, `${width} px, Resampling ${kind}, ${what}: the line${said ? 's' : ''} and the DLL's ` +
              `picture for ${file(kind).replace(/\.bmp$/, '')}`,
              `${now.line} / ${said} / ${difference}`);
      }
    }
    await page.selectOption('#Resampling', '1');
  }
  await page.setViewportSize({ width: 1360, height: 900 });
  await settled(page);

  // Where vor_Straighten has no rectangle, the page says what the DLL
  // gives (Nil and its error value) beside the button and keeps the line;
  // where it has one (nearest keeps 6 x 2 of the 1000 x 2 picture), the
  // DLL's picture.
  const straightenCases = [
    ['sample', '1e308', 'the angle times 3.141592654 overflows'],
    ['thin', '10', 'no rectangle'],
  ];
  for (const [name, angle, why] of straightenCases) {
    if (name === 'thin') {
      await page.setInputFiles('#file', join(outDir, 'thin.png'));
      await page.waitForFunction(() => document.getElementById('picture-info').textContent.includes('thin.png'));
    }
    for (const kind of [0, 1, 2]) {
      const dll = readFileSync(join(outDir, `dll-straighten-${name}${angle}-${kind}.txt`), 'utf8');
      const error = (/vor_GetImageTransError -> (-?\d+)/.exec(dll) || [])[1];
      await page.selectOption('#Resampling', String(kind));
      await setField(page, 'Angle', angle);
      await page.click('#recipe-fit');
      const before = [await code(page), await oneCall()];
      await page.click('#recipe-straighten');
      const what = `"straighten" on ${name} at ${angle}, Resampling ${kind}`;
      if (dll.includes('vor_Straighten -> nil')) {
        const said = await refusal(page, 'straighten');
        check(said && said.beside && said.text.includes(`pic.vor_Straighten(${angle}, ${kind}) is Nil`) &&
              said.text.includes(`vor_GetImageTransError ${error}:`) && said.text.includes(why) &&
              (await code(page)) === before[0] && (await oneCall()) === before[1],
              `${what}: Nil, ${error} as the DLL gives, said beside the button, the line kept`,
              `${JSON.stringify(said)} / ${dll}`);
      } else {
        comparePixels(await shownPixels(page), readBmp(join(outDir, `dll-straighten-${name}${angle}-${kind}.bmp`)),
                      `${what}: the DLL's picture`);
      }
    }
  }
  await page.selectOption('#Resampling', '1');
  await page.click('#use-sample');
  await page.waitForFunction(() => document.getElementById('picture-info').textContent.includes('sample picture'));
  await setField(page, 'Angle', 30);
  await page.click('#recipe-fit');

  // Each recipe button against the guide's worked examples.
  const examples = guideRecipeExamples();
  check(examples.length >= 4 && ['middle', 'fit', 'pixel', 'offset'].every((r) => examples.some((e) => e.recipe === r)),
        'the guide has worked examples of all four recipes', JSON.stringify(examples.map((e) => e.recipe)));
  for (const example of examples) {
    const { a, x, y, cw, ch } = example.inputs;
    if (a !== undefined) await setField(page, 'Angle', a);
    if (example.recipe === 'pixel') {
      await setField(page, 'pixel-x', x);
      await setField(page, 'pixel-y', y);
    }
    if (example.recipe === 'offset') {
      await setField(page, 'offset-x', x);
      await setField(page, 'offset-y', y);
      await setField(page, 'offset-cw', cw);
      await setField(page, 'offset-ch', ch);
    }
    await page.click(`#recipe-${example.recipe}`);
    const line = await code(page);
    check(line === `p = ${example.call}`, `recipe ${example.recipe} (${Object.entries(example.inputs).map(([k, v]) => `${k} = ${v}`).join(', ')})`,
          `page: ${line}; guide: ${example.call}`);
  }

  // Drags, at zoom 4: screen distance / 4 picture pixels, in the plug-in's
  // frames (rCy grows upward, spL leftward).
  await setField(page, 'Angle', 30);
  await page.click('#recipe-fit');
  await page.selectOption('#zoom', '4');
  await drag(page, '#marker', 'centre', 40, -24);
  check((await code(page)) === 'p = pic.vor_Rotate(30, 83.5, 72.5, 13, 26, 146, 132, &cFFFFFF)',
        'dragging the centre marker 40 right, 24 up at zoom 4: rCx + 10, rCy + 6', await code(page));
  check(await page.inputValue('#rCx') === '83.5' && await page.inputValue('#rCy') === '72.5',
        'the drag shows in the rCx and rCy fields');
  await drag(page, '#marker', 'centre', -6, 10);
  check((await code(page)).startsWith('p = pic.vor_Rotate(30, 82, 70, '),
        'dragging it 6 left, 10 down: rCx - 1.5, rCy - 2.5 (half pixels)', await code(page));
  await drag(page, '#zoomed', { x: 300, y: 250 }, -32, 16);
  check((await code(page)) === 'p = pic.vor_Rotate(30, 82, 70, 21, 30, 146, 132, &cFFFFFF)',
        'dragging the picture 32 left, 16 down: spL + 8, spT + 4', await code(page));
  await drag(page, '#corner', 'centre', 48, 20);
  check((await code(page)) === 'p = pic.vor_Rotate(30, 82, 70, 21, 30, 158, 137, &cFFFFFF)',
        'dragging the corner 48 right, 20 down: dpW + 12, dpH + 5', await code(page));

  let now = await lineState(page);
  check(now.current && now.line === now.fields, 'after the drags the line is what the fields say', JSON.stringify(now));

  // Every argument that is not a valid value: marked at its field, the line
  // and the picture marked as not current and Copy off, until the field is
  // set right (typed one key at a time: "1e400" passes through "1e40").
  const invalidFields = [
    ['Angle', '1e400', 'beyond a Double'],
    ['Angle', '0x1E', 'not a number'],
    ['Angle', '1e-400', 'too small'],
    ['rCx', '', 'empty'],
    ['rCy', '12,5', 'not a number'],
    ['spL', '3e9', 'beyond an Integer'],
    ['dpW', '2.5', 'not a whole number'],
    ['Bgc', '&c12345', 'not a colour'],
  ];
  await setField(page, 'Angle', 30);
  await page.click('#recipe-fit');
  for (const [id, text, reason] of invalidFields) {
    await typeField(page, id, text);
    now = await lineState(page);
    const marked = await page.locator(`#${id}`).evaluate((field) =>
      field.classList.contains('invalid') && field.getAttribute('aria-invalid') === 'true');
    const dimmed = await page.locator('.views').evaluate((views) => Number(getComputedStyle(views).opacity) < 1);
    check(now.fields === null && marked && !now.current && now.copyOff && dimmed &&
          now.stale.includes(`${id}: ${reason}`),
          `${id} "${text}": marked at the field, line and picture not current, Copy off`,
          JSON.stringify({ ...now, marked, dimmed }));
    await typeField(page, id, fit30Fields[id]);
    now = await lineState(page);
    check(now.current && !now.copyOff && now.line === now.fields && now.line === fit30,
          `${id} set right again: the line is current and says the fields`, JSON.stringify(now));
  }
  // The words for a field that holds no number suggest values: each one
  // they suggest is one that field takes (a whole number where it wants one).
  for (const [id, restore] of [['Angle', '30'], ['rCy', '66.5'], ['spT', '26'], ['dpW', '146'],
                               ['pixel-x', '96'], ['offset-cw', '200']]) {
    await typeField(page, id, 'abc');
    const recipeInput = id.includes('-');
    const words = recipeInput ? await page.locator(`#${id}`).getAttribute('title') : (await lineState(page)).stale;
    const suggested = /write it as ([^)]*)\)/.exec(words);
    const refused = [];
    for (const example of suggested ? suggested[1].split(/, | or /) : []) {
      await typeField(page, id, example);
      if (await page.locator(`#${id}`).evaluate((field) => field.classList.contains('invalid'))) refused.push(example);
    }
    await typeField(page, id, restore);
    check(suggested && refused.length === 0, `${id}: the values its hint suggests are taken`,
          `${words}; refused: ${refused.join(' ')}`);
  }
  check((await code(page)) === fit30, 'and the line is fit at 30 again', await code(page));

  // The dial writes the Angle field as typing does: while another field is
  // not valid the page stays not current, and the dial shows the field.
  const dial = await page.locator('#dial').boundingBox();
  await page.mouse.click(dial.x + dial.width - 4, dial.y + dial.height / 2);
  check((await code(page)).startsWith('p = pic.vor_Rotate(90, ') && await page.inputValue('#Angle') === '90',
        'a click on the dial\'s right: Angle 90 in the field and the line', await code(page));
  await typeField(page, 'spL', 'x');
  await page.mouse.click(dial.x + dial.width / 2, dial.y + 4);
  now = await lineState(page);
  check(await page.inputValue('#Angle') === '0' && !now.current &&
        await page.locator('#dial').getAttribute('aria-valuenow') === '0',
        'with spL not valid, the dial sets Angle 0: the field and the dial, the line not current', JSON.stringify(now));
  await typeField(page, 'spL', '13');
  await setField(page, 'Angle', 30);

  // The arrow keys step a field as a number field's would.
  await page.focus('#rCx');
  await page.keyboard.press('ArrowUp');
  await page.focus('#dpW');
  await page.keyboard.press('ArrowDown');
  check((await code(page)) === 'p = pic.vor_Rotate(30, 74, 66.5, 13, 26, 145, 132, &cFFFFFF)',
        'ArrowUp in rCx adds 0.5, ArrowDown in dpW takes 1', await code(page));
  await page.click('#recipe-fit');

  // A recipe whose inputs are not valid, or whose result is no argument,
  // leaves the line as it was and says why beside its button, until the
  // inputs are valid again (the line is then current again, and the words
  // go).
  for (const [inputs, recipe, words, restore] of [
    [{ 'pixel-x': '9.5' }, 'pixel', ['pixel-x'], { 'pixel-x': '96' }],
    [{ 'offset-x': '-2147483648', 'offset-cw': '2147483647' }, 'offset', ['spL', 'beyond an Integer'],
     { 'offset-x': '30' }],
    [{ Angle: 'abc' }, 'middle', ['"middle" needs a valid Angle'], { Angle: '30' }],
    [{ Bgc: '&cXYZ' }, 'fit', ['"fit" needs a valid Bgc'], { Bgc: '&cFFFFFF' }],
    [{ Angle: '', Bgc: '#12' }, 'pixel', ['Angle, Bgc'], { Angle: '30', Bgc: '&cFFFFFF' }],
  ]) {
    for (const [id, value] of Object.entries(inputs)) await setField(page, id, value);
    await page.click(`#recipe-${recipe}`);
    const said = await refusal(page, recipe);
    now = await lineState(page);
    check(said && said.beside && words.every((word) => said.text.includes(word)) && now.line === fit30,
          `recipe ${recipe} with ${JSON.stringify(inputs)}: refused beside its button, the line kept`,
          `${JSON.stringify(said)} / ${now.line}`);
    const entries = Object.entries(restore);
    for (const [index, [id, value]] of entries.entries()) {
      await typeField(page, id, value);
      if (index < entries.length - 1) {
        check(await refusal(page, recipe), `recipe ${recipe}: its words stay while it would still be refused`);
      }
    }
    now = await lineState(page);
    check(!(await refusal(page, recipe)) && now.current && now.line === fit30,
          `recipe ${recipe}: valid again, its words go and the line is current`, `${JSON.stringify(await refusal(page, recipe))}`);
  }
  await setField(page, 'offset-cw', 200);

  // "fit" where the angle times 3.141592654 overflows (beyond about
  // 5.72e307): every pixel is background, the size is the one at angle 0
  // (the sample's 120 x 80 and a margin); just below, an ordinary fit.
  const hugeFit = (angle) => `p = pic.vor_Rotate(${angle}, 61.5, 41.5, 1, 1, 122, 82, &cFFFFFF)`;
  for (const [angle, line] of [['1e308', hugeFit('1e308')], ['-1e308', hugeFit('-1e308')],
                               ['5.73e307', hugeFit('5.73e307')], ['5.72e307', null]]) {
    await setField(page, 'Angle', angle);
    await page.click('#recipe-fit');
    now = await lineState(page);
    check(now.current && now.line === now.fields && !now.line.includes('NaN') && (!line || now.line === line),
          `fit at Angle ${angle}: ${line ? 'the size at angle 0' : 'no NaN, every field valid'}`, JSON.stringify(now));
  }
  await setField(page, 'Angle', '1e308');
  await page.click('#recipe-fit');
  const shownHuge = await shownPixels(page);
  comparePixels(shownHuge, readBmp(join(outDir, 'dll-huge.bmp')), 'fit at 1e308: pixels equal the DLL\'s under Wine');
  check(shownHuge.data.every((byte) => byte === 255) && (await status(page)).includes('overflows'),
        'fit at 1e308: all background, and the page says why', await status(page));
  await setField(page, 'dpW', 7);
  await page.click('#use-sample');
  await page.waitForFunction(() => document.getElementById('code').textContent.includes(', 122, 82, '));
  now = await lineState(page);
  check(now.current && now.line === hugeFit('1e308'), 'after that, "Sample picture" gives fit again', JSON.stringify(now));
  await setField(page, 'Angle', 30);
  await page.click('#recipe-fit');
  check((await code(page)) === fit30, 'and fit at 30 is the guide\'s line again', await code(page));

  // The lossless buttons: the methods the DLL registers that take no
  // argument, in its order.
  const registered = readFileSync(join(outDir, 'pthost-info.txt'), 'utf8').split('\n')
    .map((line) => /^\s+(vor_\w+) as Picture\s*$/.exec(line)).filter(Boolean).map((match) => match[1]);
  const buttons = await page.locator('.lossless button').allTextContents();
  check(registered.length > 0 && buttons.join(' ') === registered.join(' '),
        'a lossless button for each such method the DLL registers', `page: ${buttons}; DLL: ${registered}`);
  // After each, no centre marker or corner lies over its result; a field
  // brings vor_Rotate back, and the marker drags again.
  const handles = async () => (await page.locator('#marker').isVisible()) || (await page.locator('#corner').isVisible());
  check(await handles(), 'vor_Rotate: the centre marker and the corner are shown');
  check((await rotationIdle(page)).active, 'vor_Rotate: its controls are shown in use');
  const covered = [], notIdle = [];
  for (const method of registered) {
    await page.click(`button[data-method="${method}"]`);
    if (await handles()) covered.push(method);
    const idle = await rotationIdle(page);
    if (!idle.idle || !String(idle.caption).includes(method)) notIdle.push(method);
  }
  check(covered.length === 0, 'after a lossless method no centre marker or corner is shown', covered.join(' '));
  check(notIdle.length === 0, 'after a lossless method vor_Rotate\'s controls show they do not apply', notIdle.join(' '));
  // Each kind of rotation control brings them back into use.
  const dialTop = async () => {
    await page.locator('#dial').scrollIntoViewIfNeeded();
    const box = await page.locator('#dial').boundingBox();
    await page.mouse.click(box.x + box.width / 2, box.y + 4);
  };
  for (const [what, use] of [
    ['the dial', dialTop],
    ['typing in a field', () => setField(page, 'Angle', '30')],
    ['a recipe', () => page.click('#recipe-fit')],
    ['a resampling', () => page.selectOption('#Resampling', '2')],
  ]) {
    await page.click(`button[data-method="${registered[0]}"]`);
    await use();
    check((await rotationIdle(page)).active && /^p = pic\.vor_Rotate(With)?\(/.test(await code(page)),
          `after ${registered[0]}, ${what} puts vor_Rotate's controls back in use`, JSON.stringify(await rotationIdle(page)));
  }
  await page.selectOption('#Resampling', '1');
  await page.click(`button[data-method="${registered[0]}"]`);
  await page.focus('#Angle');
  check((await rotationIdle(page)).idle, 'moving into a field alone leaves them not in use');
  await setField(page, 'Angle', 30);
  await page.selectOption('#zoom', '4');
  await drag(page, '#marker', 'centre', 40, -24);
  check((await code(page)) === 'p = pic.vor_Rotate(30, 83.5, 72.5, 13, 26, 146, 132, &cFFFFFF)',
        'back at vor_Rotate the marker drags: rCx + 10, rCy + 6', await code(page));

  // The lossless methods.
  await page.click('button[data-method="vor_Rotate90"]');
  check((await code(page)) === 'p = pic.vor_Rotate90', 'vor_Rotate90 button: the code line', await code(page));
  comparePixels(await shownPixels(page), turned90(sample), 'vor_Rotate90: the sample turned, pixel for pixel');
  for (const [method, transverse] of [['vor_Transpose', false], ['vor_Transverse', true]]) {
    await page.click(`button[data-method="${method}"]`);
    check((await code(page)) === `p = pic.${method}`, `${method} button: the code line`, await code(page));
    comparePixels(await shownPixels(page), mirroredDiagonally(sample, transverse),
                  `${method}: the sample mirrored across its ${transverse ? 'other' : 'top-left to bottom-right'} diagonal`);
  }
  await page.click('button[data-method="vor_FlipH"]');
  check((await code(page)) === 'p = pic.vor_FlipH' && (await status(page)).includes('120 × 80'),
        'vor_FlipH button: the code line and size', `${await code(page)} / ${await status(page)}`);

  // What the plug-in gives for sizes it refuses, the page's limit, and
  // what is the host's: pthost builds no picture with a side over 32767.
  const wide = readFileSync(join(outDir, 'pthost-wide.txt'), 'utf8');
  check(wide.includes('vor_Rotate -> nil') && wide.includes('vor_GetImageTransError -> 0'),
        'pthost: a new picture 40000 wide is Nil with 0', wide);
  const cases = [
    [-1, 80, ['Nil', '-108', 'below 0']],
    [40000, 40000, ['Nil', '-108', 'size limit', '4.8 GB (4,800,000,040 bytes)']],
    [20000, 600, ['beyond this page\'s limit', '36 MB (36,000,040 bytes)']],
    [40000, 40, ['beyond this page\'s limit', '4.8 MB (4,800,040 bytes)']],
    [16385, 1, ['beyond this page\'s limit', '49 kB (49,196 bytes)']],
    [5000, 5000, ['beyond this page\'s limit', '-108'], ['pthost']],
    [32767, 1, ['beyond this page\'s limit', 'makes the new picture\'s block'], ['pthost']],
    [40000, 1, ['beyond this page\'s limit', 'makes the new picture\'s block', 'pthost', 'Nil', 'stays 0']],
    [0, 80, ['empty picture', 'vor_GetImageTransError 0', 'pthost']],
  ];
  await page.click('#recipe-middle');
  for (const [w, h, words, absent = []] of cases) {
    await setField(page, 'dpW', w);
    await setField(page, 'dpH', h);
    const said = await status(page);
    check(words.every((word) => said.includes(word)) && !absent.some((word) => said.includes(word)),
          `dpW ${w}, dpH ${h}: the page says ${words.join(', ')}${absent.length ? `, not ${absent.join(', ')}` : ''}`, said);
    check((await code(page)).includes(`, ${w}, ${h}, &cFFFFFF)`), `dpW ${w}, dpH ${h}: still in the code line`);
  }

  // The zoom follows the new picture up and down (in a view of 688 x 608
  // at most, the margin included); a zoom the user picks stays while the
  // picture fits the view at it, and a close-up (a zoom that did not fit
  // when picked) while the page can draw it.
  await page.click('#recipe-middle');
  const zoomSteps = [
    [{ dpW: 120, dpH: 80 }, 4],
    [{ dpW: 5000 }, 0.125],
    [{ dpW: 120 }, 4],
    [{ dpW: 100000 }, null],
    [{ dpW: 1 }, 6],
    [{ dpW: 120 }, 4],
    [{ zoom: '2' }, 2],
    [{ dpW: 130 }, 2],
    [{ dpW: 5000 }, 0.125],
    [{ dpW: 120 }, 4],
    [{ zoom: '16' }, 16],
    [{ dpW: 121 }, 16],
    [{ dpW: 600 }, 1],
    [{ dpW: 120 }, 4],
  ];
  const zoomPath = [];
  for (const [change, expected] of zoomSteps) {
    for (const [id, value] of Object.entries(change)) {
      if (id === 'zoom') await page.selectOption('#zoom', value); else await setField(page, id, value);
    }
    zoomPath.push(JSON.stringify(change));
    if (expected === null) continue;
    const shown = await zoomShown(page);
    check(shown.zoom === expected && shown.drawn, `zoom after ${zoomPath.join(', ')}: ${expected}`, JSON.stringify(shown));
  }
  await setField(page, 'dpH', 80);

  // A picture of the user's own, opened through the file field (a BMP, a
  // PNG): decoded without colour conversion (the "offset" recipe into a
  // picture of its own size, at angle 0, gives it back unchanged); a file that is no
  // picture gets a one-line reason and leaves the picture as it was.
  for (const [id, value] of [['offset-x', 0], ['offset-y', 0], ['offset-cw', 120], ['offset-ch', 80]]) {
    await setField(page, id, value);
  }
  await page.setInputFiles('#file', join(outDir, 'sample.bmp'));
  await page.waitForFunction(() => document.getElementById('picture-info').textContent.includes('sample.bmp'));
  await page.click('#recipe-offset');
  comparePixels(await shownPixels(page), sample, 'a BMP file of your own: its pixels, exactly as in the file');
  await page.setInputFiles('#file', join(outDir, 'user.png'));
  await page.waitForFunction(() => document.getElementById('picture-info').textContent.includes('user.png'));
  await page.click('#recipe-offset');
  check((await code(page)) === 'p = pic.vor_Rotate(0, 1, 1, 0, 0, 120, 80, &cFFFFFF)',
        'a picture of your own: the offset recipe for its size', await code(page));
  comparePixels(await shownPixels(page), mirrored(sample), 'a picture of your own: its pixels, exactly as in the file');
  await page.setInputFiles('#file', join(outDir, 'not-a-picture.png'));
  await page.waitForFunction(() => document.getElementById('notice').textContent !== '');
  const notice = await page.locator('#notice').textContent();
  check(/^Cannot open not-a-picture\.png: [^\n]+\.$/.test(notice) &&
        (await page.locator('#picture-info').textContent()).includes('user.png'),
        'a file that is no picture: a one-line reason, the picture kept', notice);

  // Opening pictures: "pixel" starts at each one's middle; a JPEG says that
  // its pixels may not be the DLL's, beside the picture's line (the footer's
  // words); a picture whose "fit" is beyond the page's limit opens with
  // "middle", and the page says so.
  const pictureNote = () => page.evaluate(() => {
    const notes = ['picture-note', 'fit-note'].map((id) => document.getElementById(id))
      .filter((note) => note && !note.hidden && note.textContent.trim());
    if (!notes.length) return null;
    const status = document.getElementById('status').getBoundingClientRect();
    return { text: notes.map((note) => note.textContent.replace(/\s+/g, ' ')).join(' '),
             near: notes[0].getBoundingClientRect().top - status.bottom < 20 };
  });
  const jpegWords = await page.evaluate(() =>
    (document.getElementById('jpeg') || document.getElementById('decoding')).textContent.replace(/\s+/g, ' ').trim());
  await setField(page, 'Angle', 30);
  for (const [file, size, line, note] of [
    ['sample.jpg', '120 × 80', fit30, jpegWords],
    ['small.png', '41 × 29', 'p = pic.vor_Rotate(30, 27, 25, 6, 10, 53, 49, &cFFFFFF)', null],
    ['large.png', '4096 × 4096', 'p = pic.vor_Rotate(30, 2048.5, 2048.5, 0, 0, 4096, 4096, &cFFFFFF)',
     '5598 × 5598'],
  ]) {
    await page.setInputFiles('#file', join(outDir, file));
    await page.waitForFunction((name) => document.getElementById('picture-info').textContent.includes(name), file,
                               { timeout: 60000 });
    const info = await page.locator('#picture-info').textContent();
    const said = await pictureNote();
    const shown = await page.evaluate(() => document.getElementById('actual').width > 1);
    check(info.includes(size) && (await code(page)) === line && shown && !(await status(page)).includes('Not shown'),
          `${file}: opens as ${line}, shown`, `${info} / ${await code(page)} / ${await status(page)}`);
    check(note ? said && said.near && said.text.includes(note) : !said,
          `${file}: ${note ? `says "${note.slice(0, 40)}…" below the status` : 'no note below the status'}`,
          JSON.stringify(said));
    const [w, h] = size.split(' × ').map(Number);
    const middle = [String(Math.floor(w / 2)), String(Math.floor(h / 2))];
    check(await page.inputValue('#pixel-x') === middle[0] && await page.inputValue('#pixel-y') === middle[1],
          `${file}: "pixel" starts at its middle, ${middle.join(', ')}`,
          `${await page.inputValue('#pixel-x')}, ${await page.inputValue('#pixel-y')}`);
  }
  // The notes follow the current result: the large picture (just opened
  // at 30 degrees with "middle") at Angle 0 with "fit", then typed back to 30.
  for (const [what, act, words, absent] of [
    ['opened at Angle 30', async () => {}, ['5598 × 5598', 'opened the picture with "middle"'], []],
    ['Angle 0, "fit" pressed', async () => { await setField(page, 'Angle', 0); await page.click('#recipe-fit'); },
     ['4098 × 4098'], ['5598', 'opened']],
    ['Angle 30 typed', () => setField(page, 'Angle', 30), ['5598 × 5598'], ['4098', 'opened']],
  ]) {
    await act();
    const said = (await pictureNote()) || { text: '' };
    const shownStatus = await status(page);
    const size = words[0];
    check(words.every((word) => said.text.includes(word)) && !absent.some((word) => said.text.includes(word)) &&
          (what !== 'Angle 0, "fit" pressed' || shownStatus.includes(`Not shown: ${size}`)),
          `large.png, ${what}: the note says "fit" makes ${size}`, `${said.text} / ${shownStatus}`);
  }

  // Photographs open as the plug-in gets them: an orientation tag in either
  // TIFF byte order is not applied (every one gives the pixels of the same
  // JPEG without the tag), the page says the tag and the vor_Orient call
  // that sets the picture upright; pthost reads them at the same size.
  const photos = readFileSync(join(outDir, 'photos/photos.txt'), 'utf8').trim().split('\n').map((l) => l.split(' '));
  const openFile = async (path) => {
    const name = path.split('/').pop();
    await page.setInputFiles('#file', path);
    await page.waitForFunction((file) => document.getElementById('picture-info').textContent.includes(`${file},`),
                               name);
  };
  await setField(page, 'Angle', 30);
  await openFile(join(outDir, 'photos/photo-none.jpg'));
  const untagged = await shownPixels(page);
  const kUpright = { 2: 'vor_FlipH', 3: 'vor_Rotate180', 4: 'vor_FlipV', 5: 'vor_Transpose', 6: 'vor_Rotate90',
                     7: 'vor_Transverse', 8: 'vor_Rotate270' };
  for (const [name, tag] of photos) {
    await openFile(join(outDir, 'photos', name));
    const info = await page.locator('#picture-info').textContent();
    const said = ((await pictureNote()) || { text: '' }).text;
    const order = /-II\./.test(name) ? 'little-endian' : 'big-endian';
    let words;
    if (tag === '-') words = [];
    else if (tag === '1') words = ['orientation tag 1', 'stored upright'];
    else if (kUpright[tag]) {
      const upright = Number(tag) >= 5 ? '80 × 120' : '120 × 80';
      words = [`orientation tag ${tag} (Exif, ${order}`, 'as it is stored, 120 × 80', kUpright[tag],
               `upright, ${upright}`, `p = pic.vor_Orient(${tag})`];
    } else words = [`orientation tag ${tag}`, 'names no orientation', `vor_Orient(${tag}) gives Nil, -50`];
    const extra = tag === '-' || tag === '1' ? ['vor_Orient('] : [];
    check(info.includes('120 × 80') && words.every((word) => said.includes(word)) &&
          !extra.some((word) => said.includes(word)) && (tag !== '-' || !said.includes('orientation')),
          `${name}: opens as stored, 120 × 80, ${tag === '-' ? 'no word of a tag' : `says tag ${tag}`}`,
          `${info} / ${said}`);
    if (name.endsWith('.png')) {
      comparePixels(await shownPixels(page), readBmp(join(outDir, 'native-fit30.bmp')),
                    `${name}: the sample's pixels, as stored, turned as the native build does`);
    } else {
      comparePixels(await shownPixels(page), untagged, `${name}: the pixels of the same JPEG without a tag`);
    }
  }
  for (const name of ['photo-tag6-MM.jpg', 'photo-tag5-II.jpg', 'photo-tag6.png']) {
    const read = readBmp(join(outDir, `photos/pthost-${name}.bmp`));
    check(read.width === 120 && read.height === 80, `${name}: pthost reads it as stored, 120 × 80`,
          `${read.width} × ${read.height}`);
  }

  await page.click('#use-sample');
  await page.waitForFunction(() => document.getElementById('picture-info').textContent.includes('sample picture'));

  // The smaller promises, each in its own row, on the sample at fit 30.
  await setField(page, 'Angle', 30);
  await page.click('#recipe-fit');
  const visible = (selector) => page.locator(selector).isVisible();
  const fieldShowsAll = (id) => page.locator(`#${id}`).evaluate((field) => field.scrollWidth <= field.clientWidth);
  const small = [
    ['"Not shown": no drag hint and no zoom menu', async () => {
      await setField(page, 'dpW', 5000);
      await setField(page, 'dpH', 5000);
      return { ok: (await status(page)).includes('Not shown') && !(await visible('#drag-hint')) &&
               !(await visible('#zoom')), said: await status(page) };
    }],
    ['a zoom of 1 : 8 picked, then a result of 1 × 1: drawn larger than 1 : 1', async () => {
      await page.click('#recipe-middle');
      await setField(page, 'dpW', 5000);
      await page.selectOption('#zoom', '0.125');
      await setField(page, 'dpW', 1);
      await setField(page, 'dpH', 1);
      const shown = await zoomShown(page);
      return { ok: shown.zoom > 1 && shown.drawn && (await visible('#zoom')), said: JSON.stringify(shown) };
    }],
    ...['Angle', 'rCx', 'rCy'].map((id) => [`${id} shows all of 1.2345678901234567e-300`, async () => {
      await page.click('#recipe-fit');
      await setField(page, id, '1.2345678901234567e-300');
      return { ok: await fieldShowsAll(id), said: await page.inputValue(`#${id}`) };
    }]),
    ...['spL', 'dpH', 'offset-x', 'pixel-y'].map((id) => [`${id} shows all of -2147483648`, async () => {
      await page.click('#recipe-fit');
      await setField(page, id, '-2147483648');
      return { ok: await fieldShowsAll(id), said: await page.inputValue(`#${id}`) };
    }]),
    ['ArrowUp at Angle 1e308 writes what the line says', async () => {
      await page.click('#recipe-fit');
      await setField(page, 'Angle', '1e308');
      await page.focus('#Angle');
      await page.keyboard.press('ArrowUp');
      const text = await page.inputValue('#Angle');
      return { ok: text === '1e308' && (await code(page)).startsWith('p = pic.vor_Rotate(1e308, '), said: text };
    }],
    ['ArrowDown at rCx 1e-7 writes what the line says', async () => {
      await page.click('#recipe-fit');
      await setField(page, 'rCx', '1e-7');
      await page.focus('#rCx');
      await page.keyboard.press('ArrowDown');
      const text = await page.inputValue('#rCx');
      return { ok: (await code(page)).startsWith(`p = pic.vor_Rotate(30, ${text}, `) && !text.includes('e-'),
               said: `${text} / ${await code(page)}` };
    }],
    ...[['&h80', '&c000080'], ['&hFF336699', '&c336699'], ['0x3366cc', '&c3366CC'], ['&cff8000', '&cFF8000']]
      .map(([text, line]) => [`Bgc ${text}: taken, the line says ${line}`, async () => {
        await page.click('#recipe-fit');
        await setField(page, 'Bgc', text);
        const now = await lineState(page);
        const topByte = text.length > 8 && !text.startsWith('&c');
        return { ok: now.current && now.line.endsWith(`, ${line})`) && now.line === now.fields &&
                 (!topByte || (await status(page)).includes('top byte')), said: `${now.line} / ${await status(page)}` };
      }]),
    ...['000080', '#336699', '&c12345', '&h123456789', '0x'].map((text) => [`Bgc ${text}: refused`, async () => {
      await page.click('#recipe-fit');
      await setField(page, 'Bgc', text);
      const now = await lineState(page);
      return { ok: !now.current && now.stale.includes('Bgc: not a colour'), said: now.stale };
    }]),
    ...[['500', '40', 'x 500 is out of the picture (0 to 119)'], ['60', '-1', 'y -1 is out of the picture (0 to 79)'],
        ['60', '40', null]].map(([x, y, word]) => [`"pixel" at ${x}, ${y}: ${word ? 'a word' : 'no word'}`, async () => {
      await setField(page, 'pixel-x', x);
      await setField(page, 'pixel-y', y);
      await page.click('#recipe-pixel');
      const said = await page.locator('#recipe-word').textContent();
      const line = await code(page);
      return { ok: (word ? said.includes(word) : said === '') && line.startsWith('p = pic.vor_Rotate(30, '),
               said: `${said} / ${line}` };
    }]),
  ];
  for (const [what, run] of small) {
    await setField(page, 'Angle', 30);
    await setField(page, 'Bgc', '&cFFFFFF');
    await page.click('#recipe-fit');
    const { ok, said } = await run();
    check(ok, what, said);
  }
  await setField(page, 'Bgc', '&cFFFFFF');
  await setField(page, 'pixel-x', 60);
  await setField(page, 'pixel-y', 40);
  await setField(page, 'Angle', 30);
  await page.click('#recipe-fit');

  // No action moves a control, and after every button the code line is in
  // view, at 400, 800 and 1300 pixels wide in a window 800 high: each
  // control's place on the screen (the target scrolled into view first, as
  // a user's pointer finds it) before and after the action.
  const controlPlaces = () => page.evaluate(() => {
    const places = {};
    for (const control of document.querySelectorAll('button, input:not([type=file]), select, #dial')) {
      const r = control.getBoundingClientRect();
      if (!r.width || getComputedStyle(control).visibility === 'hidden') continue;
      const key = control.id || control.dataset.method || control.textContent;
      places[key] = `${Math.round(r.left)},${Math.round(r.top)} ${Math.round(r.width)}x${Math.round(r.height)}`;
    }
    return places;
  });
  const codeInView = () => page.evaluate(() => {
    const r = document.getElementById('code').getBoundingClientRect();
    return r.top >= 0 && r.bottom <= innerHeight;
  });
  const dialClick = async () => {
    const box = await page.locator('#dial').boundingBox();
    await page.mouse.click(box.x + box.width - 4, box.y + box.height / 2);
  };
  // what, the control acted on, the action, whether it is a button
  const actions = [
    ...registered.map((method) => [`${method}`, `button[data-method="${method}"]`,
                                   () => page.click(`button[data-method="${method}"]`), true]),
    ['Angle typed after a lossless method', '#Angle', () => setField(page, 'Angle', 45), false],
    ...['middle', 'fit', 'straighten', 'pixel', 'offset'].map((name) => [`recipe ${name}`, `#recipe-${name}`,
                                                                        () => page.click(`#recipe-${name}`), true]),
    ...['2', '0'].map((kind) => [`Resampling ${kind}`, '#Resampling', () => page.selectOption('#Resampling', kind), false]),
    ['recipe straighten at a kind', '#recipe-straighten', () => page.click('#recipe-straighten'), true],
    ['Angle 1e308 typed', '#Angle', () => setField(page, 'Angle', '1e308'), false],
    ['recipe straighten refused', '#recipe-straighten', () => page.click('#recipe-straighten'), true],
    ['Angle 45 typed again', '#Angle', () => setField(page, 'Angle', 45), false],
    ['Resampling 1', '#Resampling', () => page.selectOption('#Resampling', '1'), false],
    ['pixel x 9.5 typed', '#pixel-x', () => setField(page, 'pixel-x', '9.5'), false],
    ['recipe pixel refused', '#recipe-pixel', () => page.click('#recipe-pixel'), true],
    ['pixel x 500 typed', '#pixel-x', () => setField(page, 'pixel-x', '500'), false],
    ['recipe pixel outside', '#recipe-pixel', () => page.click('#recipe-pixel'), true],
    ['pixel x 60 typed', '#pixel-x', () => setField(page, 'pixel-x', '60'), false],
    ['recipe fit', '#recipe-fit', () => page.click('#recipe-fit'), true],
    ['the dial', '#dial', dialClick, true],
    ['Angle invalid', '#Angle', () => setField(page, 'Angle', 'x'), false],
    ['Angle long', '#Angle', () => setField(page, 'Angle', '-2.2250738585072014e-308'), false],
    ['dpW 5000 (not shown)', '#dpW', () => setField(page, 'dpW', '5000'), false],
    ['recipe fit after not shown', '#recipe-fit', () => page.click('#recipe-fit'), true],
    ['zoom 1', '#zoom', () => page.selectOption('#zoom', '1'), false],
    ['Copy', '#copy', () => page.click('#copy'), true],
    ['a file that is no picture', '#open', () => page.setInputFiles('#file', join(outDir, 'not-a-picture.png')), true],
    ['a photograph with a tag', '#open', () => openFile(join(outDir, 'photos/photo-tag6-MM.jpg')), true],
    ['Sample picture', '#use-sample', async () => {
      await page.click('#use-sample');
      await page.waitForFunction(() => document.getElementById('picture-info').textContent.includes('sample picture'));
    }, true],
  ];
  for (const width of [400, 800, 1300]) {
    await page.setViewportSize({ width, height: 800 });
    await settled(page);
    const moved = [], outOfView = [];
    for (const [what, target, act, button] of actions) {
      await page.locator(target).scrollIntoViewIfNeeded();
      await settled(page);
      const before = await controlPlaces();
      await act();
      await settled(page);
      const after = await controlPlaces();
      const shifted = Object.keys(before).filter((key) => key in after && before[key] !== after[key]);
      if (shifted.length) moved.push(`${what}: ${shifted.map((key) => `${key} ${before[key]} -> ${after[key]}`).join('; ')}`);
      if (button && !(await codeInView())) outOfView.push(what);
    }
    check(moved.length === 0, `${width} × 800: no action moves a control`, moved.join(' | '));
    check(outOfView.length === 0, `${width} × 800: after every button the code line is in view`, outOfView.join(', '));
  }
  await page.setViewportSize({ width: 1360, height: 900 });
  await settled(page);

  // The link to the guide leads to a file (the release links its HTML).
  const guide = fileURLToPath(new URL(await page.locator('#guide-link').getAttribute('href'), pageUrl(root)));
  check(existsSync(guide), 'the link to the guide leads to a file of the checkout', guide);

  check(problems.length === 0, 'no page errors', problems.join('\n'));
  check(requests.every((address) => address.startsWith('file:')), 'nothing but file:// asked for, to the end',
        requests.filter((address) => !address.startsWith('file:')).join(' '));
} finally {
  await browser.close();
}
console.log(failures ? `${failures} page checks failed` : 'all page checks passed');
process.exit(failures ? 1 : 0);
