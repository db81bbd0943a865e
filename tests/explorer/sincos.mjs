// The WebAssembly module's sine and cosine against the DLL's: the Win32
// build's AngleSinCos under Wine writes them for a set of angles
// (tests/angle_corpus_write.cpp); the module's pt_angle_sincos must give
// the same bits for every whole and quarter degree within ±10 turns, and
// may differ from them for at most 1 in 10,000 of the other angles, by one
// unit in the last place.  The agreement is printed.
//   node tests/explorer/sincos.mjs MODULE.wasm CORPUS.bin
import { readFileSync } from 'node:fs';

const [modulePath, corpusPath] = process.argv.slice(2);
if (!modulePath || !corpusPath) {
  console.error('usage: node sincos.mjs MODULE.wasm CORPUS.bin');
  process.exit(2);
}

const bytes = readFileSync(corpusPath);
const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
if (bytes.length < 12 || bytes.toString('latin1', 0, 4) !== 'PTSC' || view.getUint32(4, true) !== 1) {
  console.error(`${corpusPath} is not an angle corpus of this version`);
  process.exit(1);
}
const count = view.getUint32(8, true);
if (bytes.length !== 12 + 24 * count) {
  console.error(`${corpusPath}: ${count} angles do not fill its ${bytes.length} bytes`);
  process.exit(1);
}

const { instance } = await WebAssembly.instantiate(readFileSync(modulePath), {});
const pt = instance.exports;
pt._initialize();

const isNaN64 = (bits) => (bits & 0x7ff0000000000000n) === 0x7ff0000000000000n &&
  (bits & 0xfffffffffffffn) !== 0n;
// 0 the same (any NaN is any NaN), 1 one unit in the last place, 2 more.
function distance(a, b) {
  if (isNaN64(a) || isNaN64(b)) return isNaN64(a) && isNaN64(b) ? 0 : 2;
  if (a === b) return 0;
  if ((a >> 63n) !== (b >> 63n)) return 2;
  return a - b === 1n || b - a === 1n ? 1 : 2;
}

const tally = { degrees: [0, 0], others: [0, 0], farApart: 0, firstDegree: null };
for (let i = 0; i < count; ++i) {
  const at = 12 + 24 * i;
  const angle = view.getFloat64(at, true);
  const dll = [view.getBigUint64(at + 8, true), view.getBigUint64(at + 16, true)];
  const where = pt.pt_angle_sincos(angle);
  const module = new BigUint64Array(pt.memory.buffer, where, 2);
  const d = Math.max(distance(dll[0], module[0]), distance(dll[1], module[1]));
  const quarterDegree = Number.isInteger(angle * 4) && Math.abs(angle) <= 3600;
  const row = quarterDegree ? tally.degrees : tally.others;
  ++row[0];
  if (d > 0) ++row[1];
  if (d > 0 && quarterDegree && tally.firstDegree === null) tally.firstDegree = angle;
  if (d > 1) ++tally.farApart;
}
console.log(`whole and quarter degrees within ±3600: ${tally.degrees[1]} of ${tally.degrees[0]} differ`);
console.log(`random angles up to 10^308 degrees: ${tally.others[1]} of ${tally.others[0]} differ`);
const failures = [];
if (tally.degrees[1]) failures.push(`the module differs from the DLL at ${tally.firstDegree} degrees`);
if (tally.farApart) failures.push(`${tally.farApart} angles differ by more than one unit`);
if (tally.others[1] * 10000 > tally.others[0]) failures.push('more than 1 in 10,000 random angles differ');
for (const f of failures) console.log(`FAIL ${f}`);
if (failures.length) process.exit(1);
console.log('ok   the module\'s sine and cosine are the DLL\'s');
