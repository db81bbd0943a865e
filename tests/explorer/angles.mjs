// The explorer module's sine and cosine against the DLL's: the corpus that
// the Win32 build's angle_bits writes under Wine (format there).  Whole
// degrees and multiples of 90 degrees must agree bit for bit, and of the
// other angles at most 1 in 10,000 may be a bit apart (the module models
// the processor's fsincos; measured against the instruction, about 6 in a
// million differ: tests/x87_sincos_test.cpp).
//   node tests/explorer/angles.mjs MODULE.wasm ANGLES.bin
import { readFileSync } from 'node:fs';

const [modulePath, anglesPath] = process.argv.slice(2);
if (!modulePath || !anglesPath) {
  console.error('usage: node angles.mjs MODULE.wasm ANGLES.bin');
  process.exit(2);
}

const kSets = [
  ['whole degrees from -360 to 360', true],
  ['multiples of 90 degrees to 9e7', true],
  ['tenths of a degree within 360', false],
  ['random angles within 360 degrees', false],
  ['random angles within 1e7 degrees', false],
  ['random angles within 1e15 degrees', false],
];

const bytes = readFileSync(anglesPath);
const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
if (bytes.toString('latin1', 0, 4) !== 'PTAB' || view.getUint32(4, true) !== 1) {
  throw new Error(`${anglesPath} is not an angle corpus of this version`);
}
const counts = kSets.map((_, i) => view.getUint32(8 + 4 * i, true));
const total = counts.reduce((a, b) => a + b, 0);
const start = 8 + 4 * kSets.length;
if (bytes.length !== start + 24 * total) throw new Error(`${anglesPath} has ${bytes.length} bytes, not ${start + 24 * total}`);

const { instance } = await WebAssembly.instantiate(readFileSync(modulePath), {});
const pt = instance.exports;
pt._initialize();

const failures = [];
let at = start;
console.log(`the module's sine and cosine against the DLL's (${anglesPath}):`);
kSets.forEach(([name, exact], set) => {
  let differing = 0, first = '';
  for (let i = 0; i < counts[set]; ++i, at += 24) {
    const angle = view.getFloat64(at, true);
    const result = pt.pt_angle_sincos(angle);
    const got = new BigUint64Array(pt.memory.buffer, result, 2);
    if (got[0] !== view.getBigUint64(at + 8, true) || got[1] !== view.getBigUint64(at + 16, true)) {
      if (!differing++) first = ` (first at ${angle})`;
    }
  }
  console.log(`  ${name.padEnd(36)} ${String(counts[set]).padStart(6)} angles, ${differing} a bit apart${first}`);
  if (counts[set] === 0) failures.push(`no ${name}`);
  if (exact ? differing > 0 : differing * 10000 > counts[set]) {
    failures.push(`${name}: ${differing} of ${counts[set]} a bit apart`);
  }
});
for (const failure of failures) console.error(`FAIL: ${failure}`);
process.exit(failures.length ? 1 : 0);
