// The page around kelvano's screen: drive C: kept in IndexedDB, files in
// (a button, or dropped on the page) and out (links to what the program
// wrote), key scripts, and what the program's web platform calls
// (platform/web_platform.cpp, app/web_main.cpp): showFrame, bell, status,
// scriptState, takeScript, driveReady, programEnded.
'use strict';

(function () {
  const HOME = '/home/kelvano';         // mounted from IndexedDB
  const WRITTEN = HOME + '/written.json'; // what the program wrote: path -> time
  const SCAN_MS = 300;

  const $ = (id) => document.getElementById(id);
  const canvas = $('screen');
  const ctx = canvas.getContext('2d', { alpha: false });
  ctx.imageSmoothingEnabled = false;

  const page = {
    frames: 0,        // frames shown so far
    lastFrameAt: 0,   // performance.now() of the last one
    bells: 0,
    drive: null,      // the folder that is drive C:
    pendingScripts: [],
    persistent: true, // IndexedDB took the files
  };
  window.kelvanoPage = page;

  const params = new URLSearchParams(location.search);

  // --- the screen ------------------------------------------------------------

  // Whole device pixels per screen pixel, the largest that fits.
  function fitScale() {
    const dpr = window.devicePixelRatio || 1;
    const w = (document.documentElement.clientWidth - 16) * dpr;
    const h = (window.innerHeight - 40) * dpr;
    const k = Math.max(1, Math.floor(Math.min(w / 640, h / 480)));
    canvas.style.width = (640 * k / dpr) + 'px';
    canvas.style.height = (480 * k / dpr) + 'px';
  }
  window.addEventListener('resize', fitScale);
  fitScale();

  page.showFrame = function (image, border) {
    ctx.putImageData(image, 0, 0);
    $('frame').style.background = '#' + border.toString(16).padStart(6, '0');
    page.frames++;
    page.lastFrameAt = performance.now();
    if (page.frames === 1) page.firstFrameAt = page.lastFrameAt;  // the title screen
  };

  let audio = null;
  page.bell = function () {
    page.bells++;
    try {
      if (!audio) audio = new (window.AudioContext || window.webkitAudioContext)();
      if (audio.state === 'suspended') audio.resume();
      // 100 ms of 800 Hz with short ramps, as the window's bell.
      const t = audio.currentTime, osc = audio.createOscillator(), gain = audio.createGain();
      osc.frequency.value = 800;
      gain.gain.setValueAtTime(0, t);
      gain.gain.linearRampToValueAtTime(0.25, t + 0.005);
      gain.gain.setValueAtTime(0.25, t + 0.095);
      gain.gain.linearRampToValueAtTime(0, t + 0.1);
      osc.connect(gain).connect(audio.destination);
      osc.start(t);
      osc.stop(t + 0.1);
    } catch (e) { /* no sound: the bell is silent */ }
  };

  let statusTimer = null;
  function say(text, seconds) {
    $('status').textContent = text;
    clearTimeout(statusTimer);
    if (seconds) statusTimer = setTimeout(() => { $('status').textContent = ''; }, seconds * 1000);
  }
  let titleTimer = null;
  page.status = function (text) {
    document.title = 'kelvano - ' + text;
    say(text, 4);
    clearTimeout(titleTimer);
    titleTimer = setTimeout(() => { document.title = 'kelvano'; }, 4000);
  };

  page.toggleFullscreen = function () {
    if (document.fullscreenElement) document.exitFullscreen();
    else if ($('frame').requestFullscreen) $('frame').requestFullscreen();
  };

  canvas.addEventListener('focus', () => document.body.classList.add('focused'));
  canvas.addEventListener('blur', () => document.body.classList.remove('focused'));
  canvas.addEventListener('mousedown', () => canvas.focus());

  // The program's idle wait: over after `ms`, or at once when a key comes
  // (or a script is handed over).
  let wake = null;
  page.waitForInput = function (ms, resolve) {
    // The program is between keys: what it wrote goes to IndexedDB now,
    // not only at the next round of the timer.
    if (page.drive && performance.now() - lastScan > 50) scan();
    const timer = setTimeout(() => { wake = null; resolve(); }, ms);
    wake = () => { clearTimeout(timer); wake = null; resolve(); };
  };
  page.inputArrived = function () { if (wake) wake(); };

  // --- key scripts -------------------------------------------------------------

  page.takeScript = function () {
    return page.pendingScripts.length ? page.pendingScripts.shift() : null;
  };
  page.scriptState = function (state, detail) {
    document.body.dataset.script = state;
    $('script-state').textContent = {
      queued: 'En espera…',
      running: 'En marcha…',
      done: 'Terminado: el teclado manda.',
      error: 'Guion rechazado, ' + detail,
    }[state] || '';
  };
  // A script for the program to take when it next waits for a key.
  page.runScript = function (text) {
    page.pendingScripts.push(text);
    page.scriptState('queued', '');
    page.inputArrived();
  };
  $('run-script').addEventListener('click', () => {
    page.runScript($('script').value);
    canvas.focus();
  });

  // --- drive C: ---------------------------------------------------------------

  // path -> modification time of every file under dir.
  function listFiles(dir, out) {
    out = out || {};
    for (const name of FS.readdir(dir)) {
      if (name === '.' || name === '..') continue;
      const path = dir + '/' + name;
      const st = FS.stat(path);
      if (FS.isDir(st.mode)) listFiles(path, out);
      else if (FS.isFile(st.mode)) out[path] = st.mtime.getTime();
    }
    return out;
  }

  // IndexedDB follows the files in memory; one copy at a time.
  let syncing = false, syncAgain = false, syncDone = [], dirty = false;
  function persist(done) {
    dirty = true;
    if (done) syncDone.push(done);
    if (syncing) { syncAgain = true; return; }
    syncing = true;
    FS.syncfs(false, (err) => {
      syncing = false;
      if (err) page.persistent = false;
      if (syncAgain) { syncAgain = false; persist(); return; }
      dirty = false;
      const callbacks = syncDone; syncDone = [];
      callbacks.forEach((f) => f(err));
    });
  }

  // Everything on drive C: is in IndexedDB too.
  page.persisted = () => !dirty;

  let known = {};   // the files as last seen
  let written = {}; // the files the program wrote, path -> time

  function loadWritten() {
    try { written = JSON.parse(FS.readFile(WRITTEN, { encoding: 'utf8' })); } catch (e) { written = {}; }
  }
  function saveWritten() {
    FS.writeFile(WRITTEN, JSON.stringify(written));
  }

  let links = [];
  function render() {
    links.forEach((u) => URL.revokeObjectURL(u));
    links = [];
    const list = $('written');
    list.textContent = '';
    const paths = Object.keys(written).filter((p) => p in known)
      .sort((a, b) => written[b] - written[a] || (a < b ? -1 : 1));
    if (!paths.length) {
      const li = document.createElement('li');
      li.className = 'none';
      li.textContent = 'Ninguno todavía.';
      list.appendChild(li);
    }
    for (const path of paths) {
      const bytes = FS.readFile(path);
      const url = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
      links.push(url);
      const li = document.createElement('li');
      const a = document.createElement('a');
      a.href = url;
      a.download = path.slice(path.lastIndexOf('/') + 1);
      a.textContent = 'C:' + path.slice(page.drive.length).replace(/\//g, '\\');
      a.dataset.path = path;
      const when = document.createElement('span');
      when.className = 'when';
      when.textContent = new Date(written[path]).toLocaleString('es-ES') + ', ' + bytes.length + ' bytes';
      li.append(a, when);
      list.appendChild(li);
    }
  }

  // What changed since the last look was written by the program.
  let lastScan = 0;
  function scan() {
    lastScan = performance.now();
    let now;
    try { now = listFiles(page.drive); } catch (e) { return; }
    let changed = false;
    for (const p in now) {
      if (known[p] !== now[p]) { written[p] = now[p]; changed = true; }
    }
    for (const p in known) {
      if (!(p in now)) { delete written[p]; changed = true; }
    }
    known = now;
    if (changed) {
      saveWritten();
      render();
      persist();
    }
  }

  if (params.has('keys')) page.runScript(params.get('keys'));

  page.driveReady = function (drive) {
    page.drive = drive;
    loadWritten();
    known = listFiles(drive);
    for (const p in written) if (!(p in known)) delete written[p];
    render();
    persist();
    setInterval(scan, SCAN_MS);
    document.body.dataset.program = 'running';
    canvas.focus();
  };

  page.programEnded = function () {
    document.body.dataset.program = 'ended';
    scan();
    say('El programa ha terminado. Recargue la página para volver a empezar.');
  };

  // A name the program can take: at most 8 + 3 characters (the entry field
  // holds 12); a longer one is shortened as DOS would, NOMBRE~1.EXT.
  function dosName(name, taken) {
    const fits = /^[^.\\/:*?"<>| ]{1,8}(\.[^.\\/:*?"<>| ]{1,3})?$/.test(name);
    if (fits) return name;
    const dot = name.lastIndexOf('.');
    const clean = (s) => s.toUpperCase().replace(/[^A-Z0-9_\-]/g, '');
    const base = clean(dot > 0 ? name.slice(0, dot) : name).slice(0, 6) || 'FICHERO'.slice(0, 6);
    const ext = dot > 0 ? clean(name.slice(dot + 1)).slice(0, 3) : '';
    for (let n = 1; ; n++) {
      const tail = '~' + n;
      const candidate = base.slice(0, 8 - tail.length) + tail + (ext ? '.' + ext : '');
      if (!taken.has(candidate.toUpperCase())) return candidate;
    }
  }

  async function takeFiles(files) {
    if (!page.drive || !files.length) return;
    const taken = new Set(FS.readdir(page.drive).map((n) => n.toUpperCase()));
    const notes = [];
    for (const file of files) {
      const bytes = new Uint8Array(await file.arrayBuffer());
      const name = dosName(file.name, taken);
      taken.add(name.toUpperCase());
      const path = page.drive + '/' + name;
      FS.writeFile(path, bytes);
      known[path] = FS.stat(path).mtime.getTime();  // brought in, not written by the program
      delete written[path];
      notes.push(name === file.name ? name : file.name + ' → ' + name);
    }
    saveWritten();
    render();
    persist();
    say('En C:: ' + notes.join(', '), 15);
    canvas.focus();
  }

  $('open-files').addEventListener('click', () => $('file-input').click());
  $('file-input').addEventListener('change', (e) => {
    takeFiles(Array.from(e.target.files)).finally(() => { e.target.value = ''; });
  });
  document.addEventListener('dragover', (e) => {
    e.preventDefault();
    document.body.classList.add('dragging');
  });
  document.addEventListener('dragleave', (e) => {
    if (!e.relatedTarget) document.body.classList.remove('dragging');
  });
  document.addEventListener('drop', (e) => {
    e.preventDefault();
    document.body.classList.remove('dragging');
    takeFiles(Array.from(e.dataTransfer.files));
  });

  function removeAll(dir) {
    for (const name of FS.readdir(dir)) {
      if (name === '.' || name === '..') continue;
      const path = dir + '/' + name;
      if (!FS.isDir(FS.stat(path).mode)) {
        FS.unlink(path);
      } else {
        removeAll(path);
        if (path !== page.drive) FS.rmdir(path);  // the program's current folder stays
      }
    }
  }
  $('empty-drive').addEventListener('click', () => {
    if (!confirm('¿Vaciar la unidad C:? Se borran todos sus ficheros, también los escritos por ' +
                 'el programa; el programa vuelve a empezar con los espectros de demostración.')) return;
    removeAll(HOME);
    persist(() => location.reload());
  });
  window.addEventListener('pagehide', () => { if (page.drive) { scan(); persist(); } });

  // --- the program ---------------------------------------------------------------

  window.Module = {
    preRun: [function () {
      FS.mkdir(HOME);
      FS.mount(IDBFS, {}, HOME);
      Module.addRunDependency('drive-c');
      FS.syncfs(true, (err) => {
        if (err) {
          page.persistent = false;
          say('Este navegador no guarda los ficheros entre visitas (sin IndexedDB).');
        }
        Module.removeRunDependency('drive-c');
      });
    }],
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
  };
})();
