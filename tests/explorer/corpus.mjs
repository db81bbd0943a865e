// The WebAssembly module against the native build, over the rotation
// corpus that the native tests write (build/native/rotate_corpus.bin), for
// every resampling kind, by the rules of tests/rotate_corpus_test.cpp:
// where the module's sine and cosine equal the native ones bit for bit,
// every byte is the same; where they differ, bilinear and bicubic bytes may
// differ by one step (bilinear background blends, B in one build and B - 1
// in the other, counted apart), at most 1 byte in 10,000 otherwise, and
// nearest pixels by any amount, at most 1 pixel in 1,000.
//   node tests/explorer/corpus.mjs MODULE.wasm CORPUS.bin
import { readFileSync } from 'node:fs';

const [modulePath, corpusPath] = process.argv.slice(2);
if (!modulePath || !corpusPath) {
  console.error('usage: node corpus.mjs MODULE.wasm CORPUS.bin');
  process.exit(2);
}

const stride24 = (width) => 3 * width + (width & 3);

// The corpus file's cases (format: tests/rotate_corpus.cpp).
function readCorpus(path) {
  const bytes = readFileSync(path);
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  if (bytes.toString('latin1', 0, 4) !== 'PTRC' || view.getUint32(4, true) !== 2) {
    throw new Error(`${path} is not a rotation corpus of this version`);
  }
  const count = view.getUint32(8, true);
  let at = 12;
  const cases = [];
  for (let i = 0; i < count; ++i) {
    if (at + 7 * 4 + 5 * 8 + 3 > bytes.length) throw new Error(`${path} ends inside case ${i}`);
    const sizes = [];
    for (let k = 0; k < 7; ++k, at += 4) sizes.push(view.getInt32(at, true));
    const doubles = [];
    for (let k = 0; k < 5; ++k, at += 8) doubles.push(view.getBigUint64(at, true));
    const [srcW, srcH, dpW, dpH, spL, spT, kind] = sizes;
    const asDouble = (bits) => new Float64Array(new BigUint64Array([bits]).buffer)[0];
    const r = {
      srcW, srcH, dpW, dpH, spL, spT, kind,
      rCx: asDouble(doubles[0]), rCy: asDouble(doubles[1]), Angle: asDouble(doubles[2]),
      sineBits: doubles[3], cosineBits: doubles[4],
      background: bytes.subarray(at, at + 3),
    };
    at += 3;
    const sourceBytes = stride24(srcW) * srcH, destBytes = stride24(dpW) * dpH;
    if (at + sourceBytes + destBytes > bytes.length) {
      throw new Error(`${path} ends inside the rows of case ${i}`);
    }
    r.source = bytes.subarray(at, at + sourceBytes);
    at += sourceBytes;
    r.dest = bytes.subarray(at, at + destBytes);
    at += destBytes;
    cases.push(r);
  }
  if (at !== bytes.length) throw new Error(`${path} has bytes after its last case`);
  return cases;
}

const { instance } = await WebAssembly.instantiate(readFileSync(modulePath), {});
const pt = instance.exports;
pt._initialize();
const memory = () => new Uint8Array(pt.memory.buffer);

function sinCosBits(angle) {
  const at = pt.pt_angle_sincos(angle);
  const bits = new BigUint64Array(pt.memory.buffer, at, 2);
  return [bits[0], bits[1]];
}

function rotate(r) {
  const rows = pt.pt_picture_new(r.srcW, r.srcH);
  if (!rows) throw new Error(`no picture of ${r.srcW} x ${r.srcH}`);
  memory().set(r.source, rows);
  const bgc = r.background[0] | (r.background[1] << 8) | (r.background[2] << 16);
  if (!pt.pt_rotate_with(r.Angle, r.rCx, r.rCy, r.spL, r.spT, r.dpW, r.dpH, bgc, r.kind)) {
    throw new Error(`no result, error ${pt.pt_error()}`);
  }
  const at = pt.pt_result_rows();
  return memory().slice(at, at + r.dest.length);
}

const kinds = [{ kind: 1, name: 'bilinear' }, { kind: 0, name: 'nearest' },
               { kind: 2, name: 'bicubic' }];
const newTally = () => ({ rotations: 0, bytes: 0, pixels: 0, backgroundBlendBytes: 0,
                          otherBytes: 0, differingPixels: 0, largestStep: 0 });

function count(r, actual, tally) {
  ++tally.rotations;
  tally.bytes += r.dest.length;
  tally.pixels += r.dpW * r.dpH;
  const stride = stride24(r.dpW);
  let lastPixel = -1;
  for (let i = 0; i < r.dest.length; ++i) {
    const expected = r.dest[i], got = actual[i];
    if (expected === got) continue;
    const step = Math.abs(expected - got);
    tally.largestStep = Math.max(tally.largestStep, step);
    const inRow = i % stride;
    const pixelByte = inRow < 3 * r.dpW;
    const pixel = i - (inRow % 3);
    if (pixel !== lastPixel) ++tally.differingPixels;
    lastPixel = pixel;
    const background = r.background[inRow % 3];
    const backgroundBlend = r.kind === 1 && pixelByte && step === 1 &&
        (expected === background || got === background) &&
        (expected === background - 1 || got === background - 1);
    if (backgroundBlend) ++tally.backgroundBlendBytes; else ++tally.otherBytes;
  }
}

function report(what, t) {
  console.log(`  ${what.padEnd(36)} ${String(t.rotations).padStart(5)} rotations, ` +
              `${String(t.bytes).padStart(8)} bytes; differing: ${t.backgroundBlendBytes} ` +
              `background blends (B vs B-1), ${t.otherBytes} others, ${t.differingPixels} ` +
              `pixels, largest step ${t.largestStep}`);
}

const corpus = readCorpus(corpusPath);
if (corpus.length === 0) throw new Error(`${corpusPath} holds no rotations`);
for (const k of kinds) {
  k.agreeing = newTally();
  k.differing = newTally();
}
const failures = [];
for (const r of corpus) {
  const [sine, cosine] = sinCosBits(r.Angle);
  const same = sine === r.sineBits && cosine === r.cosineBits;
  const actual = rotate(r);
  const k = kinds.find((entry) => entry.kind === r.kind);
  if (!k) throw new Error(`a case of unknown kind ${r.kind}`);
  const tally = same ? k.agreeing : k.differing;
  const before = tally.backgroundBlendBytes + tally.otherBytes;
  count(r, actual, tally);
  if (same && tally.backgroundBlendBytes + tally.otherBytes !== before && failures.length < 5) {
    failures.push(`bytes differ although sine and cosine agree: ${k.name} src ${r.srcW}x${r.srcH} ` +
                  `dp ${r.dpW}x${r.dpH} spL ${r.spL} spT ${r.spT} rCx ${r.rCx} rCy ${r.rCy} ` +
                  `Angle ${r.Angle}`);
  }
}

console.log(`corpus ${corpusPath} under Node ${process.version} (WebAssembly module): ` +
            `${corpus.length} rotations`);
for (const k of kinds) {
  console.log(` ${k.name}:`);
  report('sine and cosine agree bit for bit:', k.agreeing);
  report('sine or cosine differ:', k.differing);
  if (k.agreeing.rotations + k.differing.rotations === 0) failures.push(`${k.name}: no rotations`);
  const agreeingBytes = k.agreeing.backgroundBlendBytes + k.agreeing.otherBytes;
  if (agreeingBytes !== 0) {
    failures.push(`${k.name}: ${agreeingBytes} bytes differ where sine and cosine agree`);
  }
  if (k.kind === 0) {
    if (k.differing.differingPixels * 1000 > k.differing.pixels) {
      failures.push('nearest: more than 1 pixel in 1,000 differs');
    }
  } else {
    if (k.differing.largestStep > 1) {
      failures.push(`${k.name}: only steps of one where sine or cosine differ`);
    }
    if (k.differing.otherBytes * 10000 > k.differing.bytes) {
      failures.push(`${k.name}: more than 1 byte in 10,000 differs, besides background blends`);
    }
  }
}
for (const failure of failures) console.error(`FAIL: ${failure}`);
process.exit(failures.length ? 1 : 0);
