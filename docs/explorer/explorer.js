// The rotation explorer: the page plays the REALbasic host for the
// plug-in's pixel core (the WebAssembly module in explorer-data.js, made
// from transform/ by scripts/explorer.sh).  It holds one picture, the eight
// arguments of vor_Rotate, the resampling kind (vor_RotateWith's ninth
// argument) and the view; every change runs the call again and shows the
// result, the code line and the error value.  The fields are
// what the code line says: while one of them holds no valid value, the
// line and the picture are those of the last valid arguments and are marked
// as not current.  A picture file opens as the plug-in would get it: its
// orientation tag, if any, is said and not applied.  No action moves a
// control: what comes and goes among them has room kept for it.
'use strict';
(function () {
  // The page's own size limit, for the picture and the new picture: what a
  // browser tab holds comfortably several times over (the rows in the
  // module, their working copy, the canvases and their pixel copies).
  const kLimitPixels = 16777216;
  const kLimitSide = 16384;
  // Space round the zoomed picture, in screen pixels, the largest zoomed
  // canvas side, and the largest view the page fits a new picture into
  // (its margin included), where the window leaves that much room.
  const kMargin = 24;
  const kLargestCanvasSide = 8192;
  const kViewWidth = 688, kViewHeight = 608;
  const kZooms = [0.125, 0.25, 0.5, 1, 2, 3, 4, 6, 8, 12, 16];
  const kRotationPi = 3.141592654;  // the plug-in's value, as the guide's recipes use it
  const kTransFailed = -108;
  // The largest side the host's rectangles carry: a bigger new picture is
  // the host's to build or to turn down.
  const kHostSide = 32767;

  const $ = (id) => document.getElementById(id);
  const stride24 = (width) => 3 * width + (width & 3);
  // Whether the plug-in makes a block of width x height (both 0 or more):
  // it refuses a row whose bit count does not fit 32 bits and a block whose
  // size (a 40-byte header and the rows) does not.
  const blockSizeFits = (width, height) =>
    stride24(width) <= 0x1FFFFFFF && 40 + stride24(width) * height <= 0xFFFFFFFF;
  // Whether the plug-in's product of the angle with its pi overflows: its
  // sine and cosine are then not numbers and every pixel is background.
  const angleOverflows = (angle) => !Number.isFinite(angle * kRotationPi);
  // Whether a picture of width x height (both 0 or more) is beyond what
  // this page makes.
  const beyondPageLimit = (width, height) =>
    width > kLimitSide || height > kLimitSide || width * height > kLimitPixels;

  let pt = null;  // the module's exports
  const state = {
    picture: null,  // {width, height, name}
    args: { Angle: 30, rCx: 1, rCy: 1, spL: 0, spT: 0, dpW: 1, dpH: 1, Bgc: 0xFFFFFF },
    kind: 1,               // the resampling: 0 nearest, 1 bilinear (vor_Rotate's), 2 bicubic
    method: 'vor_Rotate',  // or one of the lossless methods
    lossless: -1,          // that method's index in the module's table
    problems: [],          // the fields that hold no valid value: {name, reason}
    zoom: 3,               // the zoom drawn
    zoomPicked: null,      // the user's own zoom, {zoom, closeUp, width, height}, or null: the page's
    dragZoom: null,        // the zoom held while a handle is dragged
    shown: null,           // {width, height} of the picture on the canvases, or null
    refused: null,         // the recipe whose refusal the page says, or null
    openedWith: null,      // the arguments "middle" gave as the picture opened, or null
  };

  // ---------------------------------------------------------------- module

  function bytesFromBase64(text) {
    const binary = atob(text);
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
    return bytes;
  }

  async function loadModule() {
    // The module imports nothing: no system call is left in it.
    const { instance } = await WebAssembly.instantiate(bytesFromBase64(PT_EXPLORER_DATA.module), {});
    pt = instance.exports;
    pt._initialize();
  }

  // Hands the picture (RGBA ImageData) to the module as 24-bit rows,
  // bottom-up, blue green red, as the plug-in's working DIB holds them.
  function setPicture(image, name) {
    const rows = pt.pt_picture_new(image.width, image.height);
    if (!rows) throw new Error(`no room for a picture of ${image.width} × ${image.height}`);
    const memory = new Uint8Array(pt.memory.buffer);
    const stride = stride24(image.width);
    const data = image.data;
    for (let y = 0; y < image.height; ++y) {
      let out = rows + (image.height - 1 - y) * stride;
      let at = y * image.width * 4;
      for (let x = 0; x < image.width; ++x, out += 3, at += 4) {
        memory[out] = data[at + 2];
        memory[out + 1] = data[at + 1];
        memory[out + 2] = data[at];
      }
    }
    state.picture = { width: image.width, height: image.height, name };
  }

  // The module's last result as RGBA ImageData, or null for Nil.
  function resultImage() {
    const rows = pt.pt_result_rows();
    if (!rows) return null;
    const width = pt.pt_result_width(), height = pt.pt_result_height();
    if (width === 0 || height === 0) return { width, height, empty: true };
    const memory = new Uint8Array(pt.memory.buffer);
    const image = new ImageData(width, height);
    const data = image.data;
    const stride = stride24(width);
    for (let y = 0; y < height; ++y) {
      let at = rows + (height - 1 - y) * stride;
      let out = y * width * 4;
      for (let x = 0; x < width; ++x, at += 3, out += 4) {
        data[out] = memory[at + 2];
        data[out + 1] = memory[at + 1];
        data[out + 2] = memory[at];
        data[out + 3] = 255;
      }
    }
    return image;
  }

  // ---------------------------------------------------------------- pictures

  // The Exif blocks of a picture file, where a browser finds an orientation
  // tag: the APP1 "Exif" segments of a JPEG before its scan, the eXIf
  // chunks of a PNG.  Each as {from, to} (the segment or chunk, to cut out)
  // and {tiffFrom, tiffTo} (the TIFF block inside it).
  function exifBlocks(bytes) {
    const blocks = [];
    const u16 = (at) => (bytes[at] << 8) | bytes[at + 1];
    const u32 = (at) => ((bytes[at] << 24) | (bytes[at + 1] << 16) | (bytes[at + 2] << 8) | bytes[at + 3]) >>> 0;
    const text = (at, length) => String.fromCharCode(...bytes.subarray(at, at + length));
    if (isJpeg(bytes)) {
      let at = 2;
      while (at + 4 <= bytes.length && bytes[at] === 0xFF) {
        const marker = bytes[at + 1];
        if (marker === 0xFF) { ++at; continue; }  // a fill byte
        if (marker === 0xD9 || marker === 0xDA) break;  // the end, or the scan
        if (marker === 0x01 || (marker >= 0xD0 && marker <= 0xD7)) { at += 2; continue; }
        const to = at + 2 + u16(at + 2);
        if (to > bytes.length) break;
        if (marker === 0xE1 && to - at >= 10 && text(at + 4, 6) === 'Exif\0\0') {
          blocks.push({ from: at, to, tiffFrom: at + 10, tiffTo: to });
        }
        at = to;
      }
    } else if (text(0, 8) === '\x89PNG\r\n\x1a\n') {
      for (let at = 8; at + 12 <= bytes.length;) {
        const to = at + 12 + u32(at);
        if (to > bytes.length) break;
        const type = text(at + 4, 4);
        if (type === 'eXIf') blocks.push({ from: at, to, tiffFrom: at + 8, tiffTo: to - 4 });
        if (type === 'IEND') break;
        at = to;
      }
    }
    return blocks;
  }

  // The orientation tag of an Exif TIFF block (the first directory's entry
  // 0x0112, a SHORT): {tag, order}, or null where it holds none.
  function tiffOrientation(bytes, from, to) {
    if (to - from < 8) return null;
    const order = String.fromCharCode(bytes[from], bytes[from + 1]);
    if (order !== 'II' && order !== 'MM') return null;
    const little = order === 'II';
    const view = new DataView(bytes.buffer, bytes.byteOffset + from, to - from);
    if (view.getUint16(2, little) !== 42) return null;
    const directory = view.getUint32(4, little);
    if (directory + 2 > view.byteLength) return null;
    const entries = view.getUint16(directory, little);
    for (let i = 0; i < entries; ++i) {
      const entry = directory + 2 + 12 * i;
      if (entry + 12 > view.byteLength) return null;
      if (view.getUint16(entry, little) !== 0x0112) continue;
      if (view.getUint16(entry + 2, little) !== 3 || view.getUint32(entry + 4, little) !== 1) return null;
      return { tag: view.getUint16(entry + 8, little), order };
    }
    return null;
  }

  // The picture file's orientation tag (the first Exif block's), or null.
  function fileOrientation(bytes, blocks) {
    for (const block of blocks) {
      const found = tiffOrientation(bytes, block.tiffFrom, block.tiffTo);
      if (found) return found;
    }
    return null;
  }

  // Decodes a picture file as the browser does, without colour conversion
  // and without its Exif blocks, so that no orientation tag is applied: the
  // pixels as they are stored, which is what pthost reads and the plug-in
  // gets.  Transparency is laid on white.  A one-line reason when it cannot.
  async function decode(bytes, blocks) {
    const parts = [];
    let at = 0;
    for (const block of blocks) {
      parts.push(bytes.subarray(at, block.from));
      at = block.to;
    }
    parts.push(bytes.subarray(at));
    let bitmap;
    try {
      bitmap = await createImageBitmap(new Blob(parts),
                                       { colorSpaceConversion: 'none', premultiplyAlpha: 'none' });
    } catch (error) {
      throw new Error('this browser cannot decode that file as a picture');
    }
    const { width, height } = bitmap;
    if (beyondPageLimit(width, height)) {
      bitmap.close();
      throw new Error(`${width} × ${height} is beyond this page's limit (see below)`);
    }
    const canvas = document.createElement('canvas');
    canvas.width = width;
    canvas.height = height;
    const context = canvas.getContext('2d', { willReadFrequently: true });
    context.fillStyle = '#ffffff';
    context.fillRect(0, 0, width, height);
    context.drawImage(bitmap, 0, 0);
    bitmap.close();
    return context.getImageData(0, 0, width, height);
  }

  // Whether a file starts as a JPEG does (a start-of-image marker, then
  // another marker), whatever its name says.
  const isJpeg = (bytes) => bytes.length >= 3 && bytes[0] === 0xFF && bytes[1] === 0xD8 && bytes[2] === 0xFF;

  // What each orientation tag says of the stored picture, and the method
  // that sets it upright, the one vor_Orient runs for that tag (tag 1: a
  // copy).
  const kOrientations = {
    1: { shown: 'upright as stored', method: null },
    2: { shown: 'mirrored left to right', method: 'vor_FlipH' },
    3: { shown: 'turned half round', method: 'vor_Rotate180' },
    4: { shown: 'mirrored top to bottom', method: 'vor_FlipV' },
    5: { shown: 'mirrored across its top-left to bottom-right diagonal', method: 'vor_Transpose' },
    6: { shown: 'turned a quarter clockwise', method: 'vor_Rotate90' },
    7: { shown: 'mirrored across its top-right to bottom-left diagonal', method: 'vor_Transverse' },
    8: { shown: 'turned a quarter anticlockwise', method: 'vor_Rotate270' },
  };

  // What the page says of a picture's orientation tag, or '' without one.
  function orientationNote(name, orientation, width, height) {
    if (!orientation) return '';
    const { tag, order } = orientation;
    const byteOrder = order === 'II' ? 'little-endian, "II"' : 'big-endian, "MM"';
    const said = `${name} carries the orientation tag ${tag} (Exif, ${byteOrder}). This page, ` +
      `pthost and the plug-in take the picture as it is stored, ${width} × ${height}, ` +
      'and do not apply the tag.';
    const meant = kOrientations[tag];
    if (!meant) return `${said} ${tag} names no orientation: vor_Orient(${tag}) gives Nil, -50.`;
    if (!meant.method) return `${said} Tag 1 says it is stored upright.`;
    const [w, h] = tag >= 5 ? [height, width] : [width, height];
    return `${said} It is meant to be shown ${meant.shown}; this sets it upright, ${w} × ${h}, ` +
      `as ${meant.method} does: p = pic.vor_Orient(${tag})`;
  }

  // Opens a picture with "fit"; where fit's new picture is beyond this
  // page's limit, with "middle" (the picture's own size).  "pixel" starts
  // at the picture's middle.  The picture's own notes (its orientation
  // tag, a JPEG's decoding) stand by the view until another is opened.
  async function openPicture(blob, name) {
    let image, bytes, blocks;
    try {
      bytes = new Uint8Array(await blob.arrayBuffer());
      blocks = exifBlocks(bytes);
      image = await decode(bytes, blocks);
      setPicture(image, name);
    } catch (error) {
      $('notice').textContent = `Cannot open ${name}: ${error.message}.`;
      $('notice').title = $('notice').textContent;
      return;
    }
    const orientation = fileOrientation(bytes, blocks);
    $('notice').textContent = '';
    $('notice').title = '';
    const info = `pic: ${name}, ${image.width} × ${image.height} pixels` +
      (orientation ? `, orientation tag ${orientation.tag} not applied` : '');
    $('picture-info').textContent = info;
    $('picture-info').title = info;
    $('pixel-x').value = String(Math.floor(image.width / 2));
    $('pixel-y').value = String(Math.floor(image.height / 2));
    for (const id of ['pixel-x', 'pixel-y']) markField($(id), null);
    state.zoomPicked = null;
    const notes = [orientationNote(name, orientation, image.width, image.height)];
    if (isJpeg(bytes)) notes.push(`${name} is a JPEG. ${$('jpeg').textContent.replace(/\s+/g, ' ').trim()}`);
    const note = notes.filter(Boolean).join(' ');
    $('picture-note').textContent = note;
    $('picture-note').hidden = !note;
    const fit = recipeOutcome('fit');
    const recipe = fit.args && beyondPageLimit(fit.args.dpW, fit.args.dpH) ? 'middle' : 'fit';
    state.openedWith = null;
    if (!applyRecipe(recipe)) render();
    if (recipe === 'middle') {
      state.openedWith = { ...state.args };
      showFitNote();
    }
  }

  // ---------------------------------------------------------------- recipes

  // The recipes' own inputs (a whole number each), by recipe.
  const kRecipeInputs = { pixel: ['pixel-x', 'pixel-y'], offset: ['offset-x', 'offset-y', 'offset-cw', 'offset-ch'] };
  const kRecipeNames = ['middle', 'fit', 'straighten', 'pixel', 'offset'];

  // Six arguments the module wrote at `at`: {rCx, rCy, spL, spT, dpW, dpH}.
  function moduleArguments(at) {
    const [rCx, rCy, spL, spT, dpW, dpH] = new Float64Array(pt.memory.buffer, at, 6);
    return { rCx, rCy, spL, spT, dpW, dpH };
  }

  // vor_RotateFitWith's arguments for the rotation with the current
  // resampling (for bilinear, vor_RotateFit's), from the pixel core (which
  // computes them once for the plug-in and the page), for the current
  // picture at the angle.  Where the angle's product with the plug-in's pi
  // overflows, every pixel is background whatever the size, and the core
  // gives the size at angle 0: the picture and a margin.
  const fitArguments = (angle) => moduleArguments(pt.pt_fit_with(angle, state.kind));

  // vor_Straighten's rectangle as the rotation's arguments, from the pixel
  // core, for the current picture, angle and resampling; null where the
  // method has none and gives Nil.
  function straightenArguments(angle) {
    const at = pt.pt_straighten(angle, state.kind);
    return at ? moduleArguments(at) : null;
  }

  // What vor_Straighten says where it has no rectangle, in words: its call
  // and the error value the module's one call leaves.
  function straightenRefusal(angle) {
    pt.pt_straighten_picture(angle, state.kind);
    const why = angleOverflows(angle) ?
      'the angle times 3.141592654 overflows, so no pixel is free of background' :
      'no rectangle of the picture\'s proportions is free of background at this angle';
    return `"straighten": pic.vor_Straighten(${realbasicNumber(angle)}, ${state.kind}) is Nil, ` +
      `vor_GetImageTransError ${pt.pt_error()}: ${why}`;
  }

  // The guide's four recipes ("Recipes"), for the current picture, the
  // angle and colour in the fields and the recipes' inputs: the eight
  // arguments, or {problem} when an input the recipe needs is not valid.
  function recipeArguments(name) {
    const w = state.picture.width, h = state.picture.height;
    const needed = name === 'offset' ? ['Bgc'] : ['Angle', 'Bgc'];
    const values = {};
    const bad = [];
    for (const field of needed) {
      const parsed = parseField(field, $(field).value);
      if (parsed.reason) bad.push(field); else values[field] = parsed.value;
    }
    for (const id of kRecipeInputs[name] || []) {
      const parsed = parseNumber($(id).value, 'integer');
      if (parsed.reason) bad.push(id); else values[id] = parsed.value;
    }
    if (bad.length) return { problem: `"${name}" needs a valid ${bad.join(', ')}` };
    const a = values.Angle, bgc = values.Bgc;
    switch (name) {
      case 'middle':
        return { Angle: a, rCx: (w + 1) / 2, rCy: (h + 1) / 2, spL: 0, spT: 0, dpW: w, dpH: h, Bgc: bgc };
      case 'fit':
        return { Angle: a, ...fitArguments(a), Bgc: bgc };
      case 'straighten': {
        const rectangle = straightenArguments(a);
        return rectangle ? { Angle: a, ...rectangle, Bgc: bgc } : { problem: straightenRefusal(a) };
      }
      case 'pixel': {
        const x = values['pixel-x'], y = values['pixel-y'];
        return { Angle: a, rCx: x + 1, rCy: h - y, spL: 0, spT: 0, dpW: w, dpH: h, Bgc: bgc };
      }
      default: {  // offset
        const x = values['offset-x'], y = values['offset-y'];
        const cw = values['offset-cw'], ch = values['offset-ch'];
        return { Angle: 0, rCx: 1, rCy: 1, spL: cw - w - x, spT: y, dpW: cw, dpH: ch, Bgc: bgc };
      }
    }
  }

  // What the recipe gives now: {args}, or {problem} in words when an input
  // is not valid or an argument would not be one.
  function recipeOutcome(name) {
    const args = recipeArguments(name);
    if (args.problem) return args;
    for (const field of kFieldNames) {
      const reason = valueProblem(field, args[field]);
      if (reason) return { problem: `"${name}" gives ${field} = ${args[field]}: ${reason}` };
    }
    return { args };
  }

  // Where "pixel"'s x or y lies outside the picture, in words (the turn is
  // then about a point beyond its edge, which the plug-in takes), or ''.
  function pixelOutside() {
    if (!state.picture) return '';
    const words = [];
    for (const [id, axis, size] of [['pixel-x', 'x', state.picture.width], ['pixel-y', 'y', state.picture.height]]) {
      const parsed = parseNumber($(id).value, 'integer');
      const outside = !parsed.reason && (parsed.value < 0 || parsed.value >= size);
      $(id).classList.toggle('outside', outside);
      if (outside) words.push(`${axis} ${parsed.value} is out of the picture (0 to ${size - 1})`);
    }
    return words.length ? `"pixel": ${words.join(', ')}: the turn is about a point beyond its edge.` : '';
  }

  // The recipes' one word slot, below their buttons: why the recipe last
  // pressed was refused (its button marked), else where "pixel"'s point
  // lies out of the picture, else nothing.  The slot keeps its room.
  function showRecipeWord() {
    const refused = state.refused && recipeOutcome(state.refused).problem;
    if (!refused) state.refused = null;
    for (const name of kRecipeNames) $(`recipe-${name}`).classList.toggle('refused', name === state.refused);
    const outside = pixelOutside();
    const word = $('recipe-word');
    word.textContent = refused ? `${refused}.` : outside;
    word.title = word.textContent;
    word.className = `small slot three ${refused ? 'refusal' : outside ? 'outside' : ''}`;
  }

  // Puts the recipe's arguments into the fields and runs the call, or says
  // why not beside its button.
  function applyRecipe(name) {
    for (const id of kRecipeInputs[name] || []) markField($(id), parseNumber($(id).value, 'integer').reason);
    const outcome = recipeOutcome(name);
    state.refused = outcome.problem ? name : null;
    showRecipeWord();
    if (outcome.problem) return false;
    state.args = outcome.args;
    state.method = 'vor_Rotate';
    showArguments();
    render();
    return true;
  }

  // ---------------------------------------------------------------- fields

  const kDoubleFields = ['Angle', 'rCx', 'rCy'];
  const kIntegerFields = ['spL', 'spT', 'dpW', 'dpH'];
  const kFieldNames = [...kDoubleFields, ...kIntegerFields, 'Bgc'];
  // The arrow keys' step in each number field.
  const kSteps = { Angle: 1, rCx: 0.5, rCy: 0.5, spL: 1, spT: 1, dpW: 1, dpH: 1 };

  // A decimal number as REALbasic writes one: a sign, digits with at most
  // one point, an exponent.  Nothing else (no comma, no hex, no spaces
  // inside, no Infinity).
  const kDecimal = /^[+-]?(?:\d+\.?\d*|\.\d+)(?:e[+-]?\d+)?$/i;

  // The value of a number field's text: {value} (an exact double, or a
  // whole number in the Integer range), or {reason} in words.
  function parseNumber(text, kind) {
    const trimmed = text.trim();
    if (trimmed === '') return { reason: 'empty' };
    if (!kDecimal.test(trimmed)) {
      return { reason: `not a number (write it as ${kind === 'integer' ? '12' : '12.5'}, -3 or 1e6)` };
    }
    const value = Number(trimmed);
    if (!Number.isFinite(value)) return { reason: 'beyond a Double\'s range (about ±1.8e308)' };
    if (value === 0 && /[1-9]/.test(trimmed.split(/e/i)[0])) return { reason: 'too small for a Double: it would be 0' };
    if (kind === 'integer') {
      if (!Number.isInteger(value)) return { reason: 'not a whole number' };
      if (value < -2147483648 || value > 2147483647) return { reason: 'beyond an Integer (-2147483648 to 2147483647)' };
    }
    return { value: value + 0 };  // no negative zero
  }

  // A colour as the plug-in's host and pthost take one: &cRRGGBB as
  // REALbasic writes it (six hexadecimal digits), or the 32-bit colour value
  // as &hRRGGBB or 0xRRGGBB (one to eight digits), any letter case.  A bare
  // number is none: 000080 would be navy in hexadecimal, eighty in decimal.
  const kColourForms = [/^&c([0-9a-f]{6})$/i, /^(?:&h|0x)([0-9a-f]{1,8})$/i];
  function parseColor(text) {
    const trimmed = text.trim();
    for (const form of kColourForms) {
      const match = form.exec(trimmed);
      if (match) return { value: parseInt(match[1], 16) };
    }
    return { reason: 'not a colour (write it as &cRRGGBB, &hRRGGBB or 0xRRGGBB)' };
  }

  const parseField = (name, text) =>
    name === 'Bgc' ? parseColor(text) : parseNumber(text, kIntegerFields.includes(name) ? 'integer' : 'double');

  // Why a value is not one the field takes, or null.
  function valueProblem(name, value) {
    if (name === 'Bgc') return Number.isInteger(value) && value >= 0 && value <= 0xFFFFFFFF ? null : 'not a colour';
    if (typeof value !== 'number') return 'not a number';
    return parseField(name, String(value)).reason || null;
  }

  // A colour's red, green and blue as six hexadecimal digits: the line
  // writes Bgc as &cRRGGBB, since the plug-in ignores its top byte.
  const hex6 = (value) => (value & 0xFFFFFF).toString(16).toUpperCase().padStart(6, '0');

  // A field's text for a value: a number as the code line writes it, a
  // colour as &cRRGGBB.
  const fieldText = (name, value) => name === 'Bgc' ? `&c${hex6(value)}` : realbasicNumber(value);

  // Marks a field as holding no valid value (reason) or as valid (null).
  function markField(field, reason) {
    field.classList.toggle('invalid', Boolean(reason));
    field.setAttribute('aria-invalid', reason ? 'true' : 'false');
    field.title = reason ? `Not valid: ${reason}` : '';
  }

  // Every field's value: {args} when all are valid, and the problems.
  function readFields() {
    const args = {}, problems = [];
    for (const name of kFieldNames) {
      const parsed = parseField(name, $(name).value);
      markField($(name), parsed.reason);
      if (parsed.reason) problems.push({ name, reason: parsed.reason }); else args[name] = parsed.value;
    }
    return { args: problems.length ? null : args, problems };
  }

  // Writes the arguments into the fields (a field already holding the
  // value keeps its text).
  function showArguments() {
    for (const name of kFieldNames) {
      const field = $(name);
      if (parseField(name, field.value).value !== state.args[name]) {
        field.value = fieldText(name, state.args[name]);
      }
      markField(field, null);
    }
    state.problems = [];
    $('Bgc-picker').value = `#${hex6(state.args.Bgc).toLowerCase()}`;
    showDial();
  }

  // After a field changed: the call takes the fields' values when every one
  // is valid; else the line and the picture stay, marked as not current.
  function fieldsChanged() {
    state.method = 'vor_Rotate';
    const { args, problems } = readFields();
    state.problems = problems;
    if (args) {
      state.args = args;
      $('Bgc-picker').value = `#${hex6(args.Bgc).toLowerCase()}`;
    }
    showDial();
    render();
    showRecipeWord();
  }

  function bindFields() {
    for (const name of kFieldNames) {
      const field = $(name);
      field.addEventListener('input', fieldsChanged);
      if (name === 'Bgc') continue;
      field.addEventListener('keydown', (event) => {
        const change = { ArrowUp: 1, ArrowDown: -1 }[event.key];
        const parsed = parseField(name, field.value);
        if (!change || parsed.reason) return;
        event.preventDefault();
        field.value = fieldText(name, parsed.value + change * kSteps[name] * (event.shiftKey ? 10 : 1) + 0);
        fieldsChanged();
      });
    }
    $('Bgc-picker').addEventListener('input', () => {
      $('Bgc').value = `&c${$('Bgc-picker').value.slice(1).toUpperCase()}`;
      fieldsChanged();
    });
    // The resampling is always a valid value: it changes the call as a
    // field does.
    $('Resampling').addEventListener('change', () => {
      state.kind = Number($('Resampling').value);
      fieldsChanged();
    });
    for (const input of document.querySelectorAll('.recipes input')) {
      input.addEventListener('input', () => {
        markField(input, parseNumber(input.value, 'integer').reason);
        showRecipeWord();
      });
    }
  }

  // ---------------------------------------------------------------- dial

  // The dial shows the Angle field's value, or while that is not valid the
  // last valid one.
  function showDial() {
    const typed = parseField('Angle', $('Angle').value);
    const angle = typed.reason ? state.args.Angle : typed.value;
    const radians = (angle % 360) * Math.PI / 180;
    const x = 34 * Math.sin(radians), y = -34 * Math.cos(radians);
    $('hand').setAttribute('x2', x.toFixed(2));
    $('hand').setAttribute('y2', y.toFixed(2));
    $('knob').setAttribute('cx', x.toFixed(2));
    $('knob').setAttribute('cy', y.toFixed(2));
    $('dial').setAttribute('aria-valuenow', String(angle));
  }

  // The dial writes the Angle field, as typing does.
  function setAngle(degrees) {
    $('Angle').value = fieldText('Angle', degrees + 0);
    fieldsChanged();
  }

  function bindDial() {
    const dial = $('dial');
    const ticks = [];
    for (let degrees = 0; degrees < 360; degrees += 30) {
      const r = degrees * Math.PI / 180, inner = degrees % 90 ? 38 : 35;
      ticks.push(`<line x1="${(inner * Math.sin(r)).toFixed(2)}" y1="${(-inner * Math.cos(r)).toFixed(2)}" ` +
                 `x2="${(42 * Math.sin(r)).toFixed(2)}" y2="${(-42 * Math.cos(r)).toFixed(2)}" stroke="#9aa3b2"/>`);
    }
    $('ticks').innerHTML = ticks.join('');
    const turn = (event) => {
      const box = dial.getBoundingClientRect();
      const dx = event.clientX - (box.left + box.width / 2);
      const dy = event.clientY - (box.top + box.height / 2);
      if (dx === 0 && dy === 0) return;
      const step = event.shiftKey ? 15 : 1;
      let degrees = Math.round(Math.atan2(dx, -dy) * 180 / Math.PI / step) * step;
      if (degrees <= -180) degrees += 360;
      setAngle(degrees);
    };
    dial.addEventListener('pointerdown', (event) => {
      dial.setPointerCapture(event.pointerId);
      turn(event);
    });
    dial.addEventListener('pointermove', (event) => {
      if (dial.hasPointerCapture(event.pointerId)) turn(event);
    });
    dial.addEventListener('keydown', (event) => {
      const change = { ArrowRight: 1, ArrowUp: 1, ArrowLeft: -1, ArrowDown: -1 }[event.key];
      if (!change) return;
      event.preventDefault();
      const typed = parseField('Angle', $('Angle').value);
      setAngle((typed.reason ? state.args.Angle : typed.value) + change * (event.shiftKey ? 15 : 1));
    });
  }

  // ---------------------------------------------------------------- zoom

  const zoomAllowed = (zoom, width, height) =>
    width * zoom + 2 * kMargin <= kLargestCanvasSide && height * zoom + 2 * kMargin <= kLargestCanvasSide;

  // The room for the zoomed picture, its margin included: kViewWidth x
  // kViewHeight, or what the window leaves (the view's column, and the
  // zoomed view's largest height, 74% of the window, less its border).
  function viewRoom() {
    return { width: Math.min(kViewWidth, $('views').clientWidth - 2),
             height: Math.min(kViewHeight, 0.74 * window.innerHeight - 2) };
  }

  const fitsView = (zoom, width, height, room) =>
    width * zoom + 2 * kMargin <= room.width && height * zoom + 2 * kMargin <= room.height;

  // The largest zoom that shows the new picture whole in the view (the
  // smallest zoom where none does).
  function bestZoom(width, height) {
    const room = viewRoom();
    let best = kZooms[0];
    for (const zoom of kZooms) {
      if (fitsView(zoom, width, height, room) && zoomAllowed(zoom, width, height)) best = zoom;
    }
    return best;
  }

  // Whether the user's own zoom, below 1 : 1, would now shrink a picture
  // that has a new size and fits the view at 1 : 1 (a zoom picked to see
  // a large picture whole would leave a small one a speck).
  const needlessShrink = (picked, width, height) => picked.zoom < 1 &&
    (width !== picked.width || height !== picked.height) && fitsView(1, width, height, viewRoom());

  // The zoom for a new picture of width x height: the one held during a
  // drag; else the user's own while the picture still fits the view at it
  // (a close-up, picked where the picture did not fit, while the page can
  // draw it) and it does not shrink the picture needlessly; else the
  // page's best, which follows the size up and down.
  function zoomFor(width, height) {
    if (state.dragZoom && zoomAllowed(state.dragZoom, width, height)) return state.dragZoom;
    const picked = state.zoomPicked;
    if (picked && zoomAllowed(picked.zoom, width, height) &&
        (picked.closeUp || fitsView(picked.zoom, width, height, viewRoom())) &&
        !needlessShrink(picked, width, height)) {
      return picked.zoom;
    }
    state.zoomPicked = null;
    return bestZoom(width, height);
  }

  // The user picks a zoom for the picture shown.
  function pickZoom(zoom) {
    const { width, height } = state.shown || { width: 1, height: 1 };
    state.zoomPicked = { zoom, closeUp: !fitsView(zoom, width, height, viewRoom()), width, height };
    drawZoomed();
  }

  function showZoomChoices(width, height) {
    const select = $('zoom');
    const options = kZooms.filter((zoom) => zoomAllowed(zoom, width, height) || zoom === kZooms[0]);
    select.innerHTML = options.map((zoom) =>
      `<option value="${zoom}"${zoom === state.zoom ? ' selected' : ''}>${zoom >= 1 ? `× ${zoom}` : `1 : ${1 / zoom}`}</option>`).join('');
  }

  // ---------------------------------------------------------------- the call

  // A number as the code line and the fields write it: JavaScript's
  // shortest form, which REALbasic reads back to the same Double, without
  // the "+" of a positive exponent.
  function realbasicNumber(value) {
    return String(value).replace('e+', 'e');
  }

  // The call of the fields: vor_Rotate for bilinear, else vor_RotateWith
  // with the resampling as its ninth argument.
  function codeLine() {
    if (state.method !== 'vor_Rotate') return `p = pic.${state.method}`;
    const a = state.args;
    const [method, kind] = state.kind === 1 ? ['vor_Rotate', ''] : ['vor_RotateWith', `, ${state.kind}`];
    return `p = pic.${method}(${realbasicNumber(a.Angle)}, ${realbasicNumber(a.rCx)}, ` +
           `${realbasicNumber(a.rCy)}, ${a.spL}, ${a.spT}, ${a.dpW}, ${a.dpH}, &c${hex6(a.Bgc)}${kind})`;
  }

  // The same picture in one call, while the rotation's six arguments are
  // the ones a method works out for the angle and resampling: {recipe,
  // line, caption} for vor_RotateFit (vor_RotateFitWith but for bilinear)
  // or vor_Straighten, else null.
  function oneCallLine() {
    const a = state.args;
    if (state.method !== 'vor_Rotate' || !isCurrent()) return null;
    const same = (given) => given && Object.keys(given).every((name) => given[name] === a[name]);
    const angle = realbasicNumber(a.Angle), bgc = `&c${hex6(a.Bgc)}`;
    if (same(fitArguments(a.Angle))) {
      return { recipe: 'fit', caption: 'The same picture in one call, the plug-in working out fit\'s arguments:',
               line: state.kind === 1 ? `p = pic.vor_RotateFit(${angle}, ${bgc})` :
                 `p = pic.vor_RotateFitWith(${angle}, ${bgc}, ${state.kind})` };
    }
    if (same(straightenArguments(a.Angle))) {
      return { recipe: 'straighten', caption: 'The same picture in one call, the plug-in working out the rectangle:',
               line: `p = pic.vor_Straighten(${angle}, ${state.kind})` };
    }
    return null;
  }

  // Shows a code line with a break opportunity after its "(" (a <wbr>,
  // which the copied text does not hold); it breaks at its spaces too.
  function showCodeLine(code, line) {
    const open = line.indexOf('(') + 1;
    if (open > 0) code.replaceChildren(line.slice(0, open), document.createElement('wbr'), line.slice(open));
    else code.replaceChildren(line);
  }

  // The longest line the page writes: each Double and Integer at its
  // longest (24 and 11 characters), and vor_RotateFitWith's.  The code bar
  // keeps the room they take at the window's width, so that no line
  // written moves what is below it.
  const kLongestDouble = '-2.2250738585072014e-308', kLongestInteger = '-2147483648';
  const kLongestLines = {
    code: `p = pic.vor_RotateWith(${[kLongestDouble, kLongestDouble, kLongestDouble, kLongestInteger,
                                    kLongestInteger, kLongestInteger, kLongestInteger, '&cFFFFFF', '2'].join(', ')})`,
    'fit-code': `p = pic.vor_RotateFitWith(${kLongestDouble}, &cFFFFFF, 2)`,
  };

  // (The room is a property of the page, --code-room and --fit-code-room,
  // so that the lines' own elements stay as the page wrote them.)
  function keepCodeRoom() {
    const page = document.documentElement.style;
    for (const [id, longest] of Object.entries(kLongestLines)) {
      const code = $(id), kept = [...code.childNodes];
      page.setProperty(`--${id}-room`, '0px');
      showCodeLine(code, longest);
      const height = code.getBoundingClientRect().height;
      code.replaceChildren(...kept);
      page.setProperty(`--${id}-room`, `${Math.ceil(height)}px`);
    }
  }

  // Whether the code line and the picture are what the fields say.
  const isCurrent = () => state.method !== 'vor_Rotate' || state.problems.length === 0;

  // The bytes of a block of width x height (both 0 or more), as a BigInt:
  // a 40-byte header and the rows.
  const blockBytes = (width, height) => 40n + BigInt(stride24(width)) * BigInt(height);

  // A size as people read it, to the nearest (with one decimal below 10 of
  // its unit), and exactly: "36 MB (36,000,040 bytes)".
  function byteSize(bytes) {
    const exact = `${bytes.toLocaleString('en-US')} bytes`;
    for (const [unit, name] of [[1e9, 'GB'], [1e6, 'MB'], [1e3, 'kB']]) {
      const value = Number(bytes) / unit;
      if (value >= 0.9995) return `${value < 9.95 ? value.toFixed(1) : Math.round(value)} ${name} (${exact})`;
    }
    return exact;
  }

  // Runs the call, the one-call method's while its line is shown; gives
  // what to say and the picture to show (or null).
  function runCall(oneCall) {
    if (state.method !== 'vor_Rotate') {
      pt.pt_lossless(state.lossless);
      return { image: resultImage(), error: pt.pt_error() };
    }
    const a = state.args;
    const bytes = blockBytes(Math.max(a.dpW, 0), Math.max(a.dpH, 0));
    if (a.dpW >= 0 && a.dpH >= 0 && blockSizeFits(a.dpW, a.dpH) && beyondPageLimit(a.dpW, a.dpH)) {
      return { beyondLimit: true, bytes };
    }
    if (oneCall && oneCall.recipe === 'fit') pt.pt_rotate_fit_with(a.Angle, a.Bgc, state.kind);
    else if (oneCall) pt.pt_straighten_picture(a.Angle, state.kind);
    else pt.pt_rotate_with(a.Angle, a.rCx, a.rCy, a.spL, a.spT, a.dpW, a.dpH, a.Bgc, state.kind);
    return { image: resultImage(), error: pt.pt_error(), bytes };
  }

  // Why the plug-in gives Nil, in words.
  function nilReason(outcome) {
    const a = state.args;
    if (state.method !== 'vor_Rotate') return 'there is no memory for the new picture';
    if (a.dpW < 0 || a.dpH < 0) return 'the new picture cannot be made: its width or height is below 0';
    if (!blockSizeFits(a.dpW, a.dpH)) {
      return `the new picture cannot be made: ${a.dpW} × ${a.dpH} pixels need ${byteSize(outcome.bytes)}, ` +
             'more than the plug-in\'s size limit (a picture\'s block must stay below 4 GB, ' +
             'the most a 32-bit size can count)';
    }
    return 'there is no memory for the new picture';
  }

  // What happens to a new picture with a side over the host's largest.
  const hostSide = (width, height) => width <= kHostSide && height <= kHostSide ? '' :
    ` A side over ${kHostSide} is then the host's to take or turn down: the substitute host pthost ` +
    'builds no picture that large, so there the call gives Nil and vor_GetImageTransError stays 0; ' +
    'whether REALbasic builds one is REALbasic\'s.';

  function render() {
    if (!pt || !state.picture) return;
    showCodeLine($('code'), codeLine());
    const oneCall = oneCallLine();
    $('fit-code-row').classList.toggle('shown', Boolean(oneCall));
    $('one-call-caption').textContent = oneCall ? oneCall.caption : '';
    showCodeLine($('fit-code'), oneCall ? oneCall.line : '');
    $('copy-fit').disabled = !oneCall;
    const outcome = runCall(oneCall);
    const status = $('status');
    status.classList.remove('nil');
    let image = null;
    const a = state.args;
    const rotation = state.method === 'vor_Rotate';
    if (outcome.beyondLimit) {
      status.textContent = `Not shown: ${a.dpW} × ${a.dpH} is beyond this page's limit (below). ` +
        `In REALbasic the plug-in makes the new picture's block, ${byteSize(outcome.bytes)}, when the ` +
        `program has the memory for it, else the call gives Nil with vor_GetImageTransError ${kTransFailed}.` +
        hostSide(a.dpW, a.dpH);
    } else if (!outcome.image) {
      status.classList.add('nil');
      status.textContent = `p is Nil; vor_GetImageTransError ${outcome.error}: ${nilReason(outcome)}.`;
    } else if (outcome.image.empty) {
      status.textContent = `An empty picture, ${outcome.image.width} × ${outcome.image.height}: the plug-in ` +
        `makes its block, vor_GetImageTransError ${outcome.error}. The host may turn it down: pthost builds ` +
        'no picture without pixels, so there the call gives Nil and the error value stays 0; REALbasic may ' +
        'do the same.';
    } else {
      image = outcome.image;
      status.textContent = `New picture ${image.width} × ${image.height} pixels; ` +
        `vor_GetImageTransError ${outcome.error}.` +
        (rotation && angleOverflows(a.Angle) ? ' The angle times 3.141592654 overflows a Double: the ' +
          'sine and cosine are not numbers, so every pixel is the background colour.' : '') +
        (oneCall && oneCall.recipe === 'straighten' ? ` It is the largest rectangle of the picture's ` +
          `proportions in which no pixel takes anything from the background (Resampling ${state.kind}).` : '');
    }
    if (rotation && a.Bgc > 0xFFFFFF) {
      status.textContent += ` Bgc's top byte, &h${(a.Bgc >>> 24).toString(16).toUpperCase()}, is ignored: ` +
        `the background is &c${hex6(a.Bgc)}.`;
    }
    if (!rotation) {
      status.textContent += ` ${state.method} takes no arguments: type in a field, turn the dial or ` +
        'press a recipe to go back to vor_Rotate.';
    }
    draw(image);
    showCurrency();
    showMethod();
    showFitNote();
  }

  // While the current picture's "fit" at the Angle shown is beyond this
  // page's limit, the note by the view says how large it is (and, while
  // the arguments are still those it opened with, that the picture opened
  // with "middle" for it).
  function showFitNote() {
    const note = $('fit-note');
    const fit = state.method === 'vor_Rotate' && isCurrent() ? recipeOutcome('fit') : {};
    const beyond = fit.args && beyondPageLimit(fit.args.dpW, fit.args.dpH);
    const opened = beyond && state.openedWith &&
      kFieldNames.every((name) => state.openedWith[name] === state.args[name]);
    note.textContent = !beyond ? '' :
      `At Angle ${realbasicNumber(fit.args.Angle)} "fit" makes ${fit.args.dpW} × ${fit.args.dpH}, ` +
      'beyond this page\'s limit (see below)' +
      (opened ? ': the page opened the picture with "middle", its own size.' : '.');
    note.hidden = !beyond;
  }

  // Marks the code line and the picture as not current while a field
  // holds no valid value; Copy is then off.
  function showCurrency() {
    const current = isCurrent();
    document.body.dataset.current = current ? 'yes' : 'no';
    $('copy').disabled = !current;
    $('stale').hidden = current;
    $('stale').textContent = current ? '' :
      'Not current: the line and the picture are those of the last valid arguments, until every ' +
      `field holds a valid value. ${state.problems.map((p) => `${p.name}: ${p.reason}`).join('; ')}.`;
    const handles = Boolean(current && state.shown && state.method === 'vor_Rotate');
    // display, not the hidden property: the marker is an <svg> element.
    $('marker').style.display = handles ? '' : 'none';
    $('corner').style.display = handles ? '' : 'none';
  }

  // After a lossless method, vor_Rotate's controls are dimmed with a
  // one-line caption in the room kept for it, until one of them is used.
  // The view's drag hint is there while a picture of vor_Rotate is shown.
  function showMethod() {
    const rotation = state.method === 'vor_Rotate';
    document.body.dataset.method = rotation ? 'rotate' : 'lossless';
    $('rotation-idle').textContent = rotation ? '' : `Not in use: the picture is ${state.method}'s.`;
    $('drag-hint').hidden = !rotation || !state.shown;
    $('drag-none').hidden = rotation || !state.shown;
    $('drag-none').textContent = rotation ? '' : `— ${state.method}: nothing to drag`;
  }

  // ---------------------------------------------------------------- views

  // Shows the new picture (ImageData) at 1 : 1 and zoomed, or none (null).
  function draw(image) {
    const actual = $('actual');
    state.shown = image ? { width: image.width, height: image.height } : null;
    actual.width = image ? image.width : 1;
    actual.height = image ? image.height : 1;
    if (image) actual.getContext('2d').putImageData(image, 0, 0);
    else actual.getContext('2d').clearRect(0, 0, 1, 1);
    drawZoomed();
  }

  // Draws the zoomed view of the picture on the 1 : 1 canvas at the zoom
  // for its size, with the guides of vor_Rotate.
  function drawZoomed() {
    const actual = $('actual'), zoomed = $('zoomed');
    $('zoom-choice').classList.toggle('gone', !state.shown);
    if (!state.shown) {
      zoomed.width = zoomed.height = 1;
      zoomed.getContext('2d').clearRect(0, 0, 1, 1);
      showZoomChoices(1, 1);
      return;
    }
    const { width, height } = state.shown;
    const zoom = state.zoom = zoomFor(width, height);
    showZoomChoices(width, height);
    zoomed.width = Math.ceil(width * zoom) + 2 * kMargin;
    zoomed.height = Math.ceil(height * zoom) + 2 * kMargin;
    const context = zoomed.getContext('2d');
    context.imageSmoothingEnabled = false;
    context.drawImage(actual, kMargin, kMargin, width * zoom, height * zoom);
    context.strokeStyle = '#9aa3b2';
    context.lineWidth = 1;
    context.strokeRect(kMargin - 0.5, kMargin - 0.5, width * zoom + 1, height * zoom + 1);
    if (state.method === 'vor_Rotate') drawGuides(context, zoom);
  }

  // Screen position on the zoomed canvas of a point of the new picture
  // (screen coordinates, pixel centres at whole numbers).
  const onCanvas = (x, zoom) => kMargin + (x + 0.5) * zoom;

  // The picture's place before the turn (dashed) and after it, and the
  // centre marker and the corner handle.
  function drawGuides(context, zoom) {
    const a = state.args, w = state.picture.width, h = state.picture.height;
    const left = a.dpW - w - a.spL - 0.5, top = a.spT - 0.5;
    const cx = a.rCx - 1, cy = a.dpH - a.rCy;
    const t = a.Angle * kRotationPi / 180, c = Math.cos(t), s = Math.sin(t);
    const corners = [[left, top], [left + w, top], [left + w, top + h], [left, top + h]];
    const turned = Number.isFinite(c) && Number.isFinite(s);  // else no pixel of the picture shows
    context.save();
    context.lineWidth = 1;
    context.setLineDash([4, 4]);
    context.strokeStyle = 'rgba(60, 70, 90, 0.55)';
    context.beginPath();
    corners.forEach(([x, y], i) => context[i ? 'lineTo' : 'moveTo'](onCanvas(x, zoom), onCanvas(y, zoom)));
    context.closePath();
    context.stroke();
    context.setLineDash([]);
    context.strokeStyle = 'rgba(47, 95, 179, 0.8)';
    context.beginPath();
    corners.forEach(([x, y], i) => {
      const dx = x - cx, dy = y - cy;
      context[i ? 'lineTo' : 'moveTo'](onCanvas(cx + dx * c - dy * s, zoom), onCanvas(cy + dx * s + dy * c, zoom));
    });
    context.closePath();
    if (turned) context.stroke();
    context.restore();

    const canvas = $('zoomed');
    const clamp = (v, high) => Math.min(Math.max(v, 0), high);
    const marker = $('marker');
    const mx = onCanvas(cx, zoom), my = onCanvas(cy, zoom);
    marker.style.left = `${clamp(mx, canvas.width)}px`;
    marker.style.top = `${clamp(my, canvas.height)}px`;
    marker.style.opacity = mx === clamp(mx, canvas.width) && my === clamp(my, canvas.height) ? '1' : '0.45';
    const corner = $('corner');
    corner.style.left = `${kMargin + a.dpW * zoom}px`;
    corner.style.top = `${kMargin + a.dpH * zoom}px`;
  }

  // ---------------------------------------------------------------- drags

  // A drag of `element`: `change(start, dx, dy)` gets the arguments at the
  // start and the distance dragged in pixels of the new picture.  Only a
  // current picture of vor_Rotate is dragged.
  function bindDrag(element, accepts, change) {
    let drag = null;
    element.addEventListener('pointerdown', (event) => {
      if (state.method !== 'vor_Rotate' || !isCurrent() || !state.shown || !accepts(event)) return;
      event.preventDefault();
      event.stopPropagation();
      element.setPointerCapture(event.pointerId);
      drag = { x: event.clientX, y: event.clientY, zoom: state.zoom, args: { ...state.args } };
      state.dragZoom = state.zoom;
    });
    element.addEventListener('pointermove', (event) => {
      if (!drag || !element.hasPointerCapture(event.pointerId)) return;
      const dx = (event.clientX - drag.x) / drag.zoom, dy = (event.clientY - drag.y) / drag.zoom;
      state.args = { ...drag.args, ...change(drag.args, dx, dy) };
      showArguments();
      render();
      showRecipeWord();
    });
    // At the end of a drag the zoom follows the new size.
    const end = () => {
      if (!drag) return;
      drag = null;
      state.dragZoom = null;
      drawZoomed();
    };
    element.addEventListener('pointerup', end);
    element.addEventListener('pointercancel', end);
  }

  const half = (value) => Math.round(value * 2) / 2 + 0;
  const whole = (value) => Math.round(value) + 0;

  function bindDrags() {
    // The centre: rCx grows rightward, rCy upward, in half pixels.
    bindDrag($('marker'), () => true, (start, dx, dy) =>
      ({ rCx: start.rCx + half(dx), rCy: start.rCy - half(dy) }));
    // The size: the bottom-right corner.
    bindDrag($('corner'), () => true, (start, dx, dy) =>
      ({ dpW: Math.max(1, start.dpW + whole(dx)), dpH: Math.max(1, start.dpH + whole(dy)) }));
    // The placement: spL grows leftward, spT downward.
    bindDrag($('zoomed'), () => true, (start, dx, dy) =>
      ({ spL: start.spL - whole(dx), spT: start.spT + whole(dy) }));
  }

  // ---------------------------------------------------------------- start

  function bindButtons() {
    for (const name of kRecipeNames) {
      $(`recipe-${name}`).addEventListener('click', () => applyRecipe(name));
    }
    $('zoom').addEventListener('change', () => pickZoom(Number($('zoom').value)));
    // The zoom follows the room the window leaves.
    let resizing = false;
    window.addEventListener('resize', () => {
      if (resizing) return;
      resizing = true;
      requestAnimationFrame(() => {
        resizing = false;
        keepCodeRoom();
        drawZoomed();
      });
    });
    $('use-sample').addEventListener('click', () => openSample());
    $('open').addEventListener('click', () => $('file').click());
    $('file').addEventListener('change', () => {
      const file = $('file').files[0];
      if (file) openPicture(file, file.name);
      $('file').value = '';
    });
    bindCopy($('copy'), $('code'));
    bindCopy($('copy-fit'), $('fit-code'));
  }

  // A Copy button for a code line, on while the line is current.
  function bindCopy(button, code) {
    button.addEventListener('click', async () => {
      if (!isCurrent()) return;
      try {
        await navigator.clipboard.writeText(code.textContent);
      } catch (error) {
        const range = document.createRange();
        range.selectNodeContents(code);
        getSelection().removeAllRanges();
        getSelection().addRange(range);
        document.execCommand('copy');
      }
      button.textContent = 'Copied';
      setTimeout(() => { button.textContent = 'Copy'; }, 1200);
    });
  }

  // One button for each lossless method of the module's table.
  function makeLosslessButtons() {
    const row = $('lossless');
    const memory = new Uint8Array(pt.memory.buffer);
    for (let index = 0; index < pt.pt_lossless_count(); ++index) {
      const at = pt.pt_lossless_name(index);
      const name = new TextDecoder().decode(memory.subarray(at, memory.indexOf(0, at)));
      const button = document.createElement('button');
      button.type = 'button';
      button.dataset.method = name;
      button.textContent = name;
      button.addEventListener('click', () => {
        state.method = name;
        state.lossless = index;
        render();
      });
      row.append(button);
    }
  }

  function openSample() {
    const blob = new Blob([bytesFromBase64(PT_EXPLORER_DATA.sample)], { type: 'image/png' });
    return openPicture(blob, 'the sample picture');
  }

  async function start() {
    bindFields();
    bindDial();
    bindDrags();
    bindButtons();
    showArguments();
    try {
      await loadModule();
    } catch (error) {
      $('status').textContent = `The pixel core did not load: ${error.message}.`;
      return;
    }
    makeLosslessButtons();
    keepCodeRoom();
    await openSample();
    document.body.dataset.ready = 'yes';
  }

  start();
})();
