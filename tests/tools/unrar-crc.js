// Extracts every member of a RAR archive with node-unrar-js and prints one
// line per file member: "OK <size> <crc32 hex> <name>", or "ERR <reason>" when
// the archive or a member cannot be extracted. Used by the C++ tests as an
// independent decoder.
//   node unrar-crc.js ARCHIVE   (NODE_PATH or NUVO_NODE_MODULES locates the package)
'use strict';
const fs = require('fs');
const path = require('path');

function loadUnrar() {
  const roots = [process.env.NUVO_NODE_MODULES,
    path.join(process.env.HOME || '', '.cache/nuvo-node/node_modules')];
  for (const root of roots) {
    if (!root) continue;
    try { return require(path.join(root, 'node-unrar-js')); } catch (e) { /* next */ }
  }
  return require('node-unrar-js');
}

const crcTable = new Uint32Array(256);
for (let n = 0; n < 256; n++) {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
  crcTable[n] = c >>> 0;
}
function crc32(bytes) {
  let c = 0xFFFFFFFF;
  for (let i = 0; i < bytes.length; i++) c = crcTable[(c ^ bytes[i]) & 0xFF] ^ (c >>> 8);
  return (c ^ 0xFFFFFFFF) >>> 0;
}

async function main() {
  const unrar = loadUnrar();
  const data = Uint8Array.from(fs.readFileSync(process.argv[2])).buffer;
  const extractor = await unrar.createExtractorFromData({ data });
  const extracted = extractor.extract();
  for (const file of extracted.files) {
    if (file.fileHeader.flags.directory) continue;
    const bytes = file.extraction || new Uint8Array(0);
    console.log('OK ' + bytes.length + ' ' + crc32(bytes).toString(16).padStart(8, '0') +
                ' ' + file.fileHeader.name);
  }
}
main().catch((e) => { console.log('ERR ' + (e.reason || e.message)); process.exit(1); });
