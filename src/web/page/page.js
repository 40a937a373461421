// The page around the program: it starts the machine (on a click, or at once with ?demo), gives
// it the page's clock, the canvas, the speakers, the pointer and the keys, and puts the modules
// the user opens or drops into the machine's drive C: (the in-memory folder /dos).
'use strict';

const kRateHz = 48000;
const kDosFolder = '/dos';
// The largest module the format allows is about 2.2 MB; nothing near this size is one.
const kLargestFileBytes = 16 << 20;

const page = {
  stage: document.getElementById('stage'),
  canvas: document.getElementById('screen'),
  overlay: document.getElementById('overlay'),
  overlayText: document.getElementById('overlay-text'),
  overlayHint: document.getElementById('overlay-hint'),
  status: document.getElementById('status'),
  ready: false,
  started: false,
  running: false,
  audio: null,     // {context, node or processor, queue}
  given: [],       // host paths of modules opened before the start
  test: {given: 0, peak: 0, played: 0, ended: null, audio: 'none'},
};
page.context2d = page.canvas.getContext('2d');
window.ondascopeTest = page.test;

// A string for the program, for the length of a call. (Not ccall: while the program waits for
// the browser, ccall would take any call for one that waits too.)
function withString(text, call) {
  const size = Module.lengthBytesUTF8(text) + 1;
  const at = Module._malloc(size);
  Module.stringToUTF8(text, at, size);
  try {
    return call(at);
  } finally {
    Module._free(at);
  }
}

function say(text) {
  page.status.textContent = text;
}

// --- What the program calls (src/web/browser.cpp) ---

page.nowMs = () => performance.now();

page.yieldToBrowser = (waitMs) => new Promise((resolve) => {
  let done = false;
  const finish = () => {
    if (!done) {
      done = true;
      resolve();
    }
  };
  requestAnimationFrame(finish);
  setTimeout(finish, Math.max(waitMs, 1));
});

page.show = (update) => {
  const words = new Uint32Array(Module.HEAPU8.buffer, update, 13);
  const [rgba, width, height, changedX, changedY, changedWidth, changedHeight, viewX, viewY,
    viewWidth, viewHeight, border, hostPointer] = words;
  const canvas = page.canvas;
  if (canvas.width !== width || canvas.height !== height) {
    canvas.width = width;
    canvas.height = height;
  }
  if (changedWidth > 0 && changedHeight > 0) {
    const pixels = new Uint8ClampedArray(Module.HEAPU8.buffer, rgba, width * height * 4);
    page.context2d.putImageData(new ImageData(pixels, width, height), 0, 0, changedX, changedY,
        changedWidth, changedHeight);
  }
  // The layout is in device pixels: the picture is scaled by a whole factor on the screen.
  const ratio = window.devicePixelRatio || 1;
  canvas.style.left = `${viewX / ratio}px`;
  canvas.style.top = `${viewY / ratio}px`;
  canvas.style.width = `${viewWidth / ratio}px`;
  canvas.style.height = `${viewHeight / ratio}px`;
  page.stage.style.background = `#${(border & 0xFFFFFF).toString(16).padStart(6, '0')}`;
  page.stage.style.cursor = (hostPointer & 0xFF) ? 'default' : 'none';
};

page.play = (frames, count) => {
  if (!page.audio) return;
  const from = new Int16Array(Module.HEAPU8.buffer, frames, count * 2);
  const samples = new Float32Array(count * 2);
  for (let i = 0; i < samples.length; ++i) samples[i] = from[i] / 32768;
  if (page.audio.node) {
    page.audio.node.port.postMessage({samples}, [samples.buffer]);
  } else {
    page.audio.queue.push(samples);
  }
};

page.startAfter = (frames) => {
  if (!page.audio) return;
  if (page.audio.node) {
    page.audio.node.port.postMessage({startAfter: frames});
  } else {
    page.audio.queue.startAfter = frames;
  }
};

page.ended = (code) => {
  page.running = false;
  page.test.ended = code;
  page.overlayText.textContent = 'Ondascope has ended';
  page.overlayHint.textContent = 'Reload the page to start it again';
  page.overlay.hidden = false;
  page.overlay.onclick = null;
  if (page.audio) page.audio.context.close();
};

// --- The speakers ---

function heard(report) {
  page.test.given = report.given;
  page.test.peak = report.peak;
  page.test.played = report.played;
  if (page.running) Module._ondascope_audio_played(report.played, performance.now());
}

function followAudioState() {
  if (!page.running || !page.audio) return;
  if (page.audio.context.state === 'running') {
    Module._ondascope_audio_started();
  } else {
    Module._ondascope_audio_stopped();
  }
}

// An AudioWorklet where the browser has one (a secure page: https or localhost), else a
// ScriptProcessor on the page's own thread.
async function openSpeakers() {
  const Context = window.AudioContext || window.webkitAudioContext;
  if (!Context) return null;
  const context = new Context({sampleRate: kRateHz, latencyHint: 'interactive'});
  const audio = {context, node: null, queue: null};
  try {
    await context.audioWorklet.addModule('audio_worklet.js');
    audio.node = new AudioWorkletNode(context, 'ondascope-speakers',
        {numberOfInputs: 0, outputChannelCount: [2]});
    audio.node.port.onmessage = (event) => heard(event.data);
    audio.node.connect(context.destination);
    page.test.audio = 'worklet';
  } catch (error) {
    audio.queue = new SpeakerQueue();
    const processor = context.createScriptProcessor(2048, 0, 2);
    processor.onaudioprocess = (event) => {
      audio.queue.fill(event.outputBuffer.getChannelData(0), event.outputBuffer.getChannelData(1));
      heard(audio.queue.report());
    };
    processor.connect(context.destination);
    audio.processor = processor;
    page.test.audio = 'scriptprocessor';
  }
  context.onstatechange = followAudioState;
  // Browsers let sound start only after the user did something on the page.
  context.resume().catch(() => {});
  return audio;
}

// --- Start ---

async function start() {
  if (page.started || !page.ready) return;
  page.started = true;
  page.overlay.hidden = true;
  try {
    page.audio = await openSpeakers();
  } catch (error) {
    console.warn('ondascope: no sound:', error);
  }
  page.running = true;
  resized();
  followAudioState();
  Module.callMain(page.given.length > 0 ? page.given : [`${kDosFolder}/demo.mod`]);
  if (page.audio && page.audio.context.state !== 'running') {
    say('The browser keeps the sound off until you click the page.');
  }
}

page.overlay.onclick = start;
// A page started without a click (?demo) gets its sound at the first one.
document.addEventListener('pointerdown', () => {
  if (page.audio && page.audio.context.state !== 'running') {
    page.audio.context.resume().then(() => say('')).catch(() => {});
  }
});

// --- Modules from the user ---

function dosName(name) {
  const base = name.split(/[\\/]/).pop().replace(/^\.+/, '');
  return base.length > 0 ? base : 'module.mod';
}

async function takeFiles(fileList) {
  const paths = [];
  for (const file of fileList) {
    if (file.size > kLargestFileBytes) {
      say(`${file.name} is too large to be a module`);
      continue;
    }
    const path = `${kDosFolder}/${dosName(file.name)}`;
    Module.FS.writeFile(path, new Uint8Array(await file.arrayBuffer()));
    paths.push(path);
  }
  if (paths.length === 0 || !page.ready) return;
  if (page.running) {
    withString(paths.join('\n'), (text) => Module._ondascope_drop(text));
  } else if (!page.started) {
    page.given.push(...paths);
    start();
  }
}

document.getElementById('open').onclick = () => document.getElementById('picker').click();
document.getElementById('picker').onchange = (event) => {
  takeFiles(Array.from(event.target.files));
  event.target.value = '';
};
document.addEventListener('dragover', (event) => {
  event.preventDefault();
  document.body.classList.add('dragging');
});
document.addEventListener('dragleave', () => document.body.classList.remove('dragging'));
document.addEventListener('drop', (event) => {
  event.preventDefault();
  document.body.classList.remove('dragging');
  takeFiles(Array.from(event.dataTransfer.files));
});

// --- Pointer and keys, as the window takes them ---

function resized() {
  if (!page.running) return;
  const ratio = window.devicePixelRatio || 1;
  Module._ondascope_stage(Math.round(page.stage.clientWidth * ratio),
      Math.round(page.stage.clientHeight * ratio));
}
window.addEventListener('resize', resized);

function pointerAt(event, moved) {
  const ratio = window.devicePixelRatio || 1;
  const box = page.stage.getBoundingClientRect();
  Module._ondascope_pointer(Math.round((event.clientX - box.left) * ratio),
      Math.round((event.clientY - box.top) * ratio), moved ? 1 : 0);
}
page.stage.addEventListener('pointerenter', (event) => page.running && pointerAt(event, false));
page.stage.addEventListener('pointermove', (event) => page.running && pointerAt(event, true));
for (const [type, down] of [['pointerdown', 1], ['pointerup', 0]]) {
  page.stage.addEventListener(type, (event) => {
    if (!page.running || event.button > 2) return;
    if (down) page.stage.setPointerCapture(event.pointerId);
    pointerAt(event, true);
    Module._ondascope_button(event.button, down);
    event.preventDefault();
  });
}
page.stage.addEventListener('contextmenu', (event) => event.preventDefault());
let wheelRows = 0;
page.stage.addEventListener('wheel', (event) => {
  if (!page.running) return;
  event.preventDefault();
  // Pixels, lines or pages, as notches.
  wheelRows += event.deltaMode === 0 ? event.deltaY / 100 :
      event.deltaMode === 1 ? event.deltaY / 3 : event.deltaY;
  const notches = Math.trunc(wheelRows);
  wheelRows -= notches;
  if (notches !== 0) Module._ondascope_wheel(notches);
}, {passive: false});
window.addEventListener('keydown', (event) => {
  if (!page.running || event.ctrlKey || event.metaKey || event.altKey) return;
  if (withString(event.key, (key) => Module._ondascope_key(key))) event.preventDefault();
});

// --- The program ---

var Module = {
  noInitialRun: true,
  page,
  print: (text) => console.log(text),
  printErr: (text) => console.warn(text),
  onRuntimeInitialized() {
    page.ready = true;
    page.overlayText.textContent = 'Click to start';
    if (new URLSearchParams(location.search).has('demo')) start();
  },
};
window.ondascopeTest.machineSeconds = () => page.ready ? Module._ondascope_machine_seconds() : 0;
