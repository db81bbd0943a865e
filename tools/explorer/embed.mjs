// Writes the explorer page's data script: the pixel core's WebAssembly
// module and the sample picture, base64 in one classic script, because
// Chromium fetches neither a .wasm file nor an image from file:// into a
// page's code.  The output depends on the two files alone.
//   node tools/explorer/embed.mjs MODULE.wasm SAMPLE.png OUT.js
import { readFileSync, writeFileSync } from 'node:fs';

const [modulePath, samplePath, outPath] = process.argv.slice(2);
if (!modulePath || !samplePath || !outPath) {
  console.error('usage: node embed.mjs MODULE.wasm SAMPLE.png OUT.js');
  process.exit(2);
}

// base64 as string literals of 100 characters, one a line.
function literal(path) {
  const text = readFileSync(path).toString('base64');
  const lines = [];
  for (let at = 0; at < text.length; at += 100) lines.push(`    '${text.slice(at, at + 100)}'`);
  return lines.join(' +\n');
}

writeFileSync(outPath, `// Made by scripts/explorer.sh (tools/explorer/embed.mjs) from the pixel
// core's WebAssembly module (build/wasm/tools/explorer/pt_explorer.wasm)
// and docs/sample.png.  Do not edit: the test command checks that this file
// equals a fresh build.
var PT_EXPLORER_DATA = {
  module:
${literal(modulePath)},
  sample:
${literal(samplePath)},
};
`);
