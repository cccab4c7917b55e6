'use strict';
// The page of the browser edition: it keeps everything of the browser's own and hands the
// machine (prism.js, the web host in src/host/web) what it asks for through Module.prismPage.
//
// - The play folder lives in the machine's memory (/play) and, for the players' files, in the
//   browser's storage (IndexedDB): at every load the stored files come back and the data files
//   that come with the page (/data) are copied over their old copies; the monitor marker RGB is
//   made only with a new folder, as the desktop launcher does. Every change the programs finish
//   is stored before they go on. The players' files are every file of the folder that is not one
//   of the page's data files.
// - One tab at a time owns the folder (a Web Lock); another tab says so and waits for it.
// - Keys reach the machine as their physical keys (USB usage numbers) and the characters they
//   typed; F11 and F12 stay with the page (full screen, a picture of the screen), and no key the
//   programs use does what the browser would do with it (F1 help, F3 find, F5 reload, ...).
// - The sound plays through an AudioWorklet (audio-worklet.js) once the player has pressed a key
//   or clicked, as browsers ask.
// - Export and import carry the players' files as one .zip (zip.js); an import is checked by the
//   programs' own readers before anything is replaced.
// - Every run is recorded (the machine writes its replay as it goes); the replay of the last run
//   that ended is kept in the browser's storage, to download. A replay uploaded (this browser's,
//   another's or the desktop edition's) is watched in a scratch folder of the machine's own: the
//   players' files are never touched, and a key ends the watching.
//
// For tools that drive the page (the browser tests): window.prismRacer.
(() => {
  const PLAY = '/play';
  const DATA = '/data';
  const DB_NAME = 'prism-racer';
  const FILES = 'play-folder';  // a player's file name -> its bytes
  const FOLDER = 'folder';      // 'prepared' once the play folder was set up
  const LOCK = 'prism-racer-play-folder';
  const EXPORT_NAME = 'prism-racer-records.zip';
  const REPLAYS = 'replays';    // 'last' -> {bytes, endedAt} of the last run recorded
  const RECORDED = '/replays/last.replay';  // where the machine records the run under way
  const WATCHED = '/watch/watched.replay';  // the replay being watched

  const $ = (id) => document.getElementById(id);
  const canvas = $('canvas');
  const screen2d = canvas.getContext('2d');

  let machine = null;         // the emscripten module
  let state = 'loading';      // loading, waiting (another tab), running, ended
  let runEnded = null;        // resolves with the exit status of the run under way
  let lastRun = null;         // {status, stats} of the last run
  let watching = null;        // the name of the replay file being watched
  let watched = null;         // {name, status} of the last replay watched
  let powerOffWanted = false;
  let firstFrameAt = 0;
  let lastText = '';
  const textWaiters = [];

  // ---- Messages --------------------------------------------------------------------------------

  function say(text) {
    $('message').textContent = text;
  }

  // A notice over the screen; `button` (a label) and `onClick` offer one way on.
  function notice(text, button, onClick) {
    $('notice-text').textContent = text;
    const b = $('notice-button');
    b.hidden = !button;
    b.textContent = button || '';
    b.onclick = onClick || null;
    $('notice').hidden = false;
  }

  function clearNotice() {
    $('notice').hidden = true;
  }

  // ---- The screen ------------------------------------------------------------------------------

  // 4:3 like a monitor of the time (320x200 as 320x240 units), whole multiples of the pixels
  // where they do not waste much of the room, as the window does.
  function fit() {
    const box = $('screen').getBoundingClientRect();
    const dpr = window.devicePixelRatio || 1;
    const width = canvas.width;
    const height = (canvas.width * 3) / 4;
    const room = Math.min((box.width * dpr) / width, (box.height * dpr) / height);
    const whole = Math.floor(room);
    const scale = whole >= 1 && whole >= 0.8 * room ? whole : room;
    canvas.style.width = `${(width * scale) / dpr}px`;
    canvas.style.height = `${(height * scale) / dpr}px`;
  }
  window.addEventListener('resize', fit);
  document.addEventListener('fullscreenchange', fit);

  // Only the changed rows are put on the canvas, so that the browser copies and draws those.
  function present(rgba, width, height, top, rows) {
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
      fit();
      top = 0;
      rows = height;
    }
    const pixels = new Uint8ClampedArray(rgba.buffer, rgba.byteOffset, rgba.length);
    screen2d.putImageData(new ImageData(pixels, width, height), 0, 0, 0, top, width, rows);
    if (!firstFrameAt) firstFrameAt = performance.now();
  }

  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else {
      $('screen').requestFullscreen().catch((error) => say(`No full screen: ${error.message}`));
    }
  }

  function download(blob, name) {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(blob);
    link.download = name;
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
  }

  let screenshots = 0;
  function saveScreenshot() {
    const name = `prism-${String(++screenshots).padStart(4, '0')}.png`;
    canvas.toBlob((blob) => {
      download(blob, name);
      say(`Screenshot saved as ${name}`);
    }, 'image/png');
  }

  // ---- The sound -------------------------------------------------------------------------------

  const sound = { context: null, node: null, analyser: null, underruns: 0, meanLevel: 0 };

  async function openSound() {
    if (!window.AudioContext || !window.AudioWorkletNode) {
      say('No sound: this browser has no audio worklets here (they need https or localhost)');
      return;
    }
    let context;
    try {
      context = new AudioContext({ latencyHint: 'interactive', sampleRate: 48000 });
    } catch (error) {
      context = new AudioContext({ latencyHint: 'interactive' });
    }
    await context.audioWorklet.addModule('audio-worklet.js');
    const node = new AudioWorkletNode(context, 'prism-speaker', {
      numberOfInputs: 0,
      numberOfOutputs: 1,
      outputChannelCount: [1],
    });
    // The analyser passes the sound on unchanged; tools measure the sound there.
    const analyser = context.createAnalyser();
    analyser.fftSize = 8192;
    node.connect(analyser);
    analyser.connect(context.destination);
    node.port.onmessage = (event) => {
      sound.underruns = event.data.underruns;
      sound.meanLevel = event.data.meanLevel;
    };
    Object.assign(sound, { context, node, analyser });
    context.onstatechange = showSoundHint;
    showSoundHint();
  }

  function showSoundHint() {
    $('sound-hint').hidden = !sound.context || sound.context.state === 'running';
  }

  // Browsers start sound only after a key or a click on the page.
  function startSound() {
    if (sound.context && sound.context.state !== 'running') sound.context.resume();
  }
  window.addEventListener('pointerdown', startSound, true);

  // ---- Keys and controllers --------------------------------------------------------------------

  // KeyboardEvent.code (the physical key) -> its USB usage number.
  const USB_USAGE = (() => {
    const table = { Enter: 40, Escape: 41, Backspace: 42, Tab: 43, Space: 44, Minus: 45, Equal: 46,
      BracketLeft: 47, BracketRight: 48, Backslash: 49, Semicolon: 51, Quote: 52, Backquote: 53,
      Comma: 54, Period: 55, Slash: 56, CapsLock: 57, PrintScreen: 70, ScrollLock: 71, Pause: 72,
      Insert: 73, Home: 74, PageUp: 75, Delete: 76, End: 77, PageDown: 78, ArrowRight: 79,
      ArrowLeft: 80, ArrowDown: 81, ArrowUp: 82, NumLock: 83, NumpadDivide: 84, NumpadMultiply: 85,
      NumpadSubtract: 86, NumpadAdd: 87, NumpadEnter: 88, Numpad0: 98, NumpadDecimal: 99,
      IntlBackslash: 100 };
    for (let i = 0; i < 26; i++) table[`Key${String.fromCharCode(65 + i)}`] = 4 + i;
    for (let i = 1; i <= 9; i++) table[`Digit${i}`] = 29 + i;
    table.Digit0 = 39;
    for (let i = 1; i <= 12; i++) table[`F${i}`] = 57 + i;
    for (let i = 1; i <= 9; i++) table[`Numpad${i}`] = 88 + i;
    return table;
  })();

  const keys = [];  // usage, modifiers (1 Ctrl, 2 Alt), character: three numbers a key
  let wake = null;  // ends the machine's wait under way

  function onKeyDown(event) {
    startSound();
    if (event.code === 'F11') {
      event.preventDefault();
      if (!event.repeat) toggleFullscreen();
      return;
    }
    if (event.code === 'F12') {
      event.preventDefault();
      if (!event.repeat) saveScreenshot();
      return;
    }
    const usage = USB_USAGE[event.code];
    if (usage === undefined) return;
    const functionKey = event.code.startsWith('F') && event.code.length <= 3;
    // The browser keeps its own shortcuts (Ctrl+C, Ctrl+T, ...), but never a function key's.
    if (functionKey || !(event.ctrlKey || event.metaKey)) event.preventDefault();
    if (state === 'ended') {
      if (!event.repeat && (usage === 40 || usage === 88 || usage === 44)) startAgain();
      return;
    }
    if (state !== 'running') return;
    // AltGr types characters on many layouts and sets Ctrl and Alt with it.
    const altGraph = event.getModifierState && event.getModifierState('AltGraph');
    const ctrl = event.ctrlKey && !altGraph;
    const alt = event.altKey && !altGraph;
    const typed = [...event.key];
    const character = !ctrl && !alt && typed.length === 1 ? typed[0].codePointAt(0) : 0;
    keys.push(usage, (ctrl ? 1 : 0) | (alt ? 2 : 0), character);
    if (wake) wake();
  }
  window.addEventListener('keydown', onKeyDown, true);

  function takeKeys(heap, at, max) {
    const count = Math.min(max, keys.length / 3);
    heap.set(keys.splice(0, count * 3), at);
    return count;
  }

  const NO_AXIS = -2147483648;
  const axis = (value) => (value === undefined ? NO_AXIS : Math.round(Math.max(-1, Math.min(1, value)) * 32767));
  const button = (b) => (b && b.pressed ? 1 : 0);

  // The controllers in the order the browser numbered them (the order they were connected); a
  // gamepad in the standard layout gives both sticks and four face buttons, anything else its
  // first two axes and buttons.
  function readControllers(heap, at, max) {
    const pads = navigator.getGamepads ? [...navigator.getGamepads()].filter((p) => p && p.connected) : [];
    let n = 0;
    for (const pad of pads.slice(0, max)) {
      const standard = pad.mapping === 'standard';
      const axes = standard ? [0, 1, 2, 3] : [0, 1];
      const buttons = standard ? [0, 1, 2, 3] : [0, 1];
      const values = [standard ? 1 : 0];
      for (let i = 0; i < 4; i++) values.push(i < axes.length ? axis(pad.axes[axes[i]]) : NO_AXIS);
      for (let i = 0; i < 4; i++) values.push(i < buttons.length ? button(pad.buttons[buttons[i]]) : 0);
      heap.set(values, at + 9 * n);
      n++;
    }
    return n;
  }

  // Waits up to `ms` for input. The timer's end comes back through a message, a task of its own:
  // timers set from timers, again and again, would each be held to 4 ms by the browser.
  const wakeChannel = new MessageChannel();
  let timerEnded = null;
  wakeChannel.port1.onmessage = () => {
    const end = timerEnded;
    timerEnded = null;
    if (end) end(false);
  };
  function wait(ms) {
    return new Promise((resolve) => {
      let over = false;
      const timer = setTimeout(() => {
        timerEnded = finish;
        wakeChannel.port2.postMessage(0);
      }, ms);
      function finish(input) {
        if (over) return;
        over = true;
        clearTimeout(timer);
        wake = null;
        resolve(input);
      }
      wake = () => finish(true);
    });
  }

  // ---- Storage ---------------------------------------------------------------------------------

  const promised = (request) => new Promise((resolve, reject) => {
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
  const completed = (transaction) => new Promise((resolve, reject) => {
    transaction.oncomplete = resolve;
    transaction.onerror = () => reject(transaction.error);
    transaction.onabort = () => reject(transaction.error || new Error('the browser gave up storing'));
  });
  const sameBytes = (a, b) => a.length === b.length && a.every((v, i) => v === b[i]);

  const storage = {
    db: null,
    stored: new Map(),  // what the browser holds now
    prepared: false,

    async open() {
      const opening = indexedDB.open(DB_NAME, 2);
      opening.onupgradeneeded = (event) => {
        if (event.oldVersion < 1) {
          opening.result.createObjectStore(FILES);
          opening.result.createObjectStore(FOLDER);
        }
        if (event.oldVersion < 2) opening.result.createObjectStore(REPLAYS);
      };
      this.db = await promised(opening);
      const prepared = await promised(this.db.transaction(FOLDER).objectStore(FOLDER).get('prepared'));
      this.stored = await this.read();
      this.prepared = prepared === true;
    },

    // What the browser holds, read back from its storage.
    async read() {
      const store = this.db.transaction(FILES).objectStore(FILES);
      const [names, contents] = await Promise.all([promised(store.getAllKeys()), promised(store.getAll())]);
      return new Map(names.map((name, i) => [name, new Uint8Array(contents[i])]));
    },

    // Makes the browser hold exactly `files` (and the folder's stamp), in one transaction that is
    // complete on disk when this returns.
    async save(files) {
      const changed = [...files].filter(([name, bytes]) => !this.stored.has(name) || !sameBytes(this.stored.get(name), bytes));
      const gone = [...this.stored.keys()].filter((name) => !files.has(name));
      if (changed.length === 0 && gone.length === 0 && this.prepared) return;
      const transaction = this.db.transaction([FILES, FOLDER], 'readwrite', { durability: 'strict' });
      const store = transaction.objectStore(FILES);
      for (const [name, bytes] of changed) store.put(bytes.slice(), name);
      for (const name of gone) store.delete(name);
      transaction.objectStore(FOLDER).put(true, 'prepared');
      await completed(transaction);
      this.stored = new Map([...files].map(([name, bytes]) => [name, bytes.slice()]));
      this.prepared = true;
    },
  };

  // Keeps the replay the machine recorded of the run that just ended, in place of the last one.
  async function keepReplay() {
    let bytes;
    try {
      bytes = machine.FS.readFile(RECORDED);
    } catch (error) {
      return;  // the run could not begin recording (the machine said why)
    }
    try {
      const transaction = storage.db.transaction(REPLAYS, 'readwrite');
      transaction.objectStore(REPLAYS).put({ bytes, endedAt: new Date() }, 'last');
      await completed(transaction);
    } catch (error) {
      say(`The replay of this run could not be stored in this browser: ${error.message || error}`);
    }
  }

  const lastReplay = () => promised(storage.db.transaction(REPLAYS).objectStore(REPLAYS).get('last'));

  const entries = (folder) => machine.FS.readdir(folder).filter((name) => name !== '.' && name !== '..');

  // The players' files of the play folder: all but the page's data files.
  function playersFiles() {
    const data = new Set(entries(DATA));
    const files = new Map();
    for (const name of entries(PLAY)) {
      const path = `${PLAY}/${name}`;
      if (data.has(name) || !machine.FS.isFile(machine.FS.stat(path).mode)) continue;
      files.set(name, machine.FS.readFile(path));
    }
    return files;
  }

  async function storePlayersFiles() {
    try {
      await storage.save(playersFiles());
    } catch (error) {
      say(`Your records could not be stored in this browser: ${error.message || error}`);
    }
  }

  // The play folder as a run starts: the stored files, the data files over their old copies, the
  // marker RGB in a new folder.
  function layOutPlayFolder() {
    const FS = machine.FS;
    FS.mkdirTree(PLAY);
    for (const name of entries(PLAY)) FS.unlink(`${PLAY}/${name}`);
    for (const [name, bytes] of storage.stored) FS.writeFile(`${PLAY}/${name}`, bytes);
    for (const name of entries(DATA)) FS.writeFile(`${PLAY}/${name}`, FS.readFile(`${DATA}/${name}`));
    if (!storage.prepared && !entries(PLAY).some((name) => name.toUpperCase() === 'RGB')) {
      FS.writeFile(`${PLAY}/RGB`, new Uint8Array([0x1A]));
    }
  }

  // ---- Export and import -----------------------------------------------------------------------

  async function exportRecords() {
    const stored = await storage.read();
    const files = [...stored].sort(([a], [b]) => (a < b ? -1 : 1)).map(([name, bytes]) => ({ name, bytes }));
    download(new Blob([PrismZip.write(files)], { type: 'application/zip' }), EXPORT_NAME);
    say(`${files.length} files exported as ${EXPORT_NAME}`);
  }

  // The players' files of an archive, by the names the programs give them; files of any other
  // kind (data files, pictures, the programs) are left out and named.
  function checkImport(archiveFiles) {
    const chosen = new Map();
    const skipped = [];
    for (const file of archiveFiles) {
      const name = file.name.split('/').pop().toUpperCase();
      if (!name) continue;
      const verdict = checkFile(name, file.bytes);
      if (verdict < 0) {
        skipped.push(name);
        continue;
      }
      if (chosen.has(name)) throw new Error(`${name} is in the file twice`);
      if (verdict > 0) throw new Error(`${name} is damaged (${errorText(verdict)})`);
      chosen.set(name, file.bytes);
    }
    return { chosen, skipped };
  }

  function checkFile(name, bytes) {
    const at = machine._malloc(bytes.length || 1);
    machine.HEAPU8.set(bytes, at);
    try {
      return machine.ccall('prism_check_file', 'number', ['string', 'number', 'number'], [name, at, bytes.length]);
    } finally {
      machine._free(at);
    }
  }

  const errorText = (number) => machine.ccall('prism_error_text', 'string', ['number'], [number]);

  async function importRecords(file) {
    let archive;
    try {
      archive = await PrismZip.read(new Uint8Array(await file.arrayBuffer()));
    } catch (error) {
      say(`${file.name}: ${error.message}. Nothing was imported.`);
      return;
    }
    if (!window.confirm(`Replace the records in this browser by those in ${file.name}? The game starts again.`)) return;
    // The machine must not hold the files while they are checked and replaced.
    await powerOff();
    let outcome;
    try {
      const { chosen, skipped } = checkImport(archive);
      layOutPlayFolder();  // the folder as stored, before the import replaces its players' files
      for (const name of storage.stored.keys()) machine.FS.unlink(`${PLAY}/${name}`);
      for (const [name, bytes] of chosen) machine.FS.writeFile(`${PLAY}/${name}`, bytes);
      await storage.save(playersFiles());
      outcome = `${chosen.size} files imported from ${file.name}` + (skipped.length ? ` (not records, left out: ${skipped.join(', ')})` : '');
    } catch (error) {
      outcome = `${file.name}: ${error.message}. Nothing was imported.`;
    }
    startAgain();
    say(outcome);
  }

  // ---- Replays --------------------------------------------------------------------------------

  async function downloadReplay() {
    const last = await lastReplay();
    if (!last) {
      say('No run has ended in this browser yet: there is no replay to download.');
      return;
    }
    const at = last.endedAt;
    const two = (n) => String(n).padStart(2, '0');
    const name = `prism-racer-${at.getFullYear()}${two(at.getMonth() + 1)}${two(at.getDate())}-` +
      `${two(at.getHours())}${two(at.getMinutes())}${two(at.getSeconds())}.replay`;
    download(new Blob([last.bytes], { type: 'text/plain' }), name);
    say(`The replay of the last run was saved as ${name}`);
  }

  async function watchReplay(file) {
    if (state !== 'running' && state !== 'ended') {
      say('The machine is not ready yet: try again in a moment.');
      return;
    }
    const bytes = new Uint8Array(await file.arrayBuffer());
    await powerOff();
    machine.FS.mkdirTree('/watch');
    machine.FS.writeFile(WATCHED, bytes);
    watching = file.name;
    runEnded = run(WATCHED);
  }

  // ---- Runs ------------------------------------------------------------------------------------

  // The host options from the page's address: ?monitor=composite&joystick&clock=1986-05-17+09:30:00
  function hostArguments() {
    const words = [];
    for (const [name, value] of new URLSearchParams(location.search)) {
      // One argument a line: a line break in an address must not make two of one.
      if (/[\r\n]/.test(name + value)) continue;
      words.push(`--${name}`);
      if (value !== '') words.push(value);
    }
    return words.join('\n');
  }

  // A run of the system, recorded; or, with `replay` (a file of the machine's), that replay watched.
  async function run(replay = null) {
    clearNotice();
    layOutPlayFolder();
    // A new folder is stored at once, with its marker and the stamp that it was made.
    if (!storage.prepared) await storePlayersFiles();
    state = 'running';
    powerOffWanted = false;
    let status;
    try {
      status = await machine.ccall('prism_run', 'number', ['string', 'string'], [hostArguments(), replay], { async: true });
    } catch (error) {
      status = -1;
      say(`The machine failed: ${error.message || error}`);
      console.error(error);
    }
    if (replay) {
      watched = { name: watching, status };
      watching = null;
    } else {
      await keepReplay();
    }
    state = 'ended';
    if (!powerOffWanted) {
      const text = replay ? watchedText(status) : status === 0 ? 'The PC is switched off.' : 'The program stopped.';
      notice(text, 'Start again', startAgain);
      $('notice-button').focus();
    }
    return status;
  }

  function watchedText(status) {
    if (status === 0) return 'The replay is over.';
    if (status === 2) return 'The replay cannot be watched.';
    if (status === 3) return 'The replay went another way than the recorded run.';
    return 'The program stopped.';
  }

  function startAgain() {
    if (state !== 'ended') return;
    runEnded = run();
  }

  async function powerOff() {
    if (state !== 'running') return;
    powerOffWanted = true;
    if (wake) wake();
    await runEnded;
  }

  // The page object the web host calls (src/host/web/page.cpp).
  const page = {
    takeKeys,
    readControllers,
    present,
    audioRate: () => (sound.context ? sound.context.sampleRate : 48000),
    play(samples) {
      if (sound.node && sound.context.state === 'running') sound.node.port.postMessage(samples, [samples.buffer]);
    },
    audioUnderruns: () => sound.underruns,
    audioLatencyMs: () => {
      if (!sound.context) return 0;
      const rate = sound.context.sampleRate;
      const output = sound.context.outputLatency || sound.context.baseLatency || 0;
      return ((sound.meanLevel + 128) / rate + output) * 1000;
    },
    wait,
    storePlayersFiles,
    // The machine names the replay watched by its path; the player knows it by the file's name.
    say: (text) => say(watching ? text.split(WATCHED).join(watching) : text),
    requests: () => (powerOffWanted ? 1 : 0) | (textWaiters.length ? 2 : 0),
    screenText(text) {
      lastText = text;
      for (const resolve of textWaiters.splice(0)) resolve(text);
    },
    finished(status, stats) {
      lastRun = { status, stats: JSON.parse(stats) };
    },
  };

  // ---- Start -----------------------------------------------------------------------------------

  // One tab owns the play folder; true once this one does.
  function ownPlayFolder(waitForIt) {
    if (!navigator.locks) return Promise.resolve(true);
    return new Promise((resolve) => {
      navigator.locks.request(LOCK, waitForIt ? {} : { ifAvailable: true }, (lock) => {
        resolve(lock !== null);
        // Held as long as the page lives.
        return lock ? new Promise(() => {}) : undefined;
      });
    });
  }

  async function start() {
    const loading = createPrismMachine({ prismPage: page });
    if (!(await ownPlayFolder(false))) {
      state = 'waiting';
      notice('Prism Racer is open in another tab of this browser. It starts here once that tab is closed.');
      await ownPlayFolder(true);
      clearNotice();
    }
    await Promise.all([storage.open(), openSound().catch((error) => say(`No sound: ${error.message}`))]);
    machine = await loading;
    fit();
    runEnded = run();
  }

  // Clicked, a button lets go of the focus, so that a key pressed next goes to the game and does
  // not press the button again.
  const onButton = (id, action) => {
    $(id).onclick = (event) => {
      event.currentTarget.blur();
      action();
    };
  };
  // A button that asks for one file through its hidden file input, and hands the file on.
  const onFileButton = (id, inputId, take) => {
    onButton(id, () => $(inputId).click());
    $(inputId).onchange = (event) => {
      const file = event.target.files[0];
      event.target.value = '';
      if (file) take(file);
    };
  };

  onButton('fullscreen', toggleFullscreen);
  onButton('export', () => exportRecords().catch((error) => say(`Nothing was exported: ${error.message || error}`)));
  onFileButton('import', 'import-file', importRecords);

  onButton('download-replay', () => downloadReplay().catch((error) => say(`No replay was saved: ${error.message || error}`)));
  onFileButton('watch-replay', 'replay-file',
    (file) => watchReplay(file).catch((error) => say(`${file.name}: ${error.message || error}`)));

  window.prismRacer = {
    get state() { return state; },
    get watching() { return watching; },
    get watched() { return watched; },
    get lastRun() { return lastRun; },
    get firstFrameAt() { return firstFrameAt; },
    // The machine's memory (the wasm heap), in bytes.
    get heapBytes() { return machine && machine.HEAP8 ? machine.HEAP8.length : 0; },
    get analyser() { return sound.analyser; },
    get audioContext() { return sound.context; },
    // The players' files as the browser's storage holds them: a Map of name to bytes.
    storedFiles: () => storage.read(),
    // The text on the screen, as the machine reads it (in graphics modes, the cells that match a
    // glyph of the font).
    screenText() {
      return state === 'running' ? new Promise((resolve) => textWaiters.push(resolve)) : Promise.resolve(lastText);
    },
  };

  start().catch((error) => {
    notice(`Prism Racer could not start: ${error.message || error}`);
    console.error(error);
  });
})();
