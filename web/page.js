// The page around kelvano's screen: drive C: kept in IndexedDB, files in
// (a button, or dropped on the page) and out (links to what the program
// wrote), key scripts, and what the program's web platform calls
// (platform/web_platform.cpp, app/web_main.cpp): showFrame, bell, status,
// scriptState, takeScript, yieldToBrowser, storeNow, driveReady,
// programEnded.
'use strict';

(function () {
  const HOME = '/home/kelvano';         // mounted from IndexedDB
  const WRITTEN = HOME + '/written.json'; // what the program wrote: path -> time
  const SCAN_MS = 300;
  // The longest key script the page takes from its address (characters).
  const ADDRESS_SCRIPT_MAX = 20000;
  const PREVIEW_CHARS = 400;   // of an address's script, shown before it runs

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
    persistent: true, // IndexedDB holds drive C: (false: this browser has none)
  };
  window.kelvanoPage = page;

  const params = new URLSearchParams(location.search);

  // --- the screen ------------------------------------------------------------

  // Whole device pixels per screen pixel, the largest that fits under the
  // notices above the screen.
  function fitScale() {
    const dpr = window.devicePixelRatio || 1;
    const notices = ['storage', 'address-script']
      .reduce((sum, id) => sum + ($(id).hidden ? 0 : $(id).offsetHeight + 16), 0);
    const w = (document.documentElement.clientWidth - 16) * dpr;
    const h = (window.innerHeight - 40 - notices) * dpr;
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

  // A moment for the browser between two slices of a key script: it paints
  // and runs its events. A message, unlike a timer, is not held back in a
  // tab that is hidden or made to wait 4 ms after a few rounds.
  const yieldChannel = new MessageChannel();
  let yielded = [];
  yieldChannel.port1.onmessage = () => {
    const waiting = yielded;
    yielded = [];
    waiting.forEach((f) => f());
  };
  page.yieldToBrowser = function (resolve) {
    yielded.push(resolve);
    yieldChannel.port2.postMessage(0);
  };

  // --- key scripts -------------------------------------------------------------

  page.takeScript = function () {
    return page.pendingScripts.length ? page.pendingScripts.shift() : null;
  };
  page.scriptState = function (state, detail) {
    document.body.dataset.script = state;
    $('script-state').textContent = {
      waiting: '',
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

  // A script in the page's address (a link anyone can send) is shown, and
  // runs only when the button under it is pressed; a long one is refused.
  function offerScript(text) {
    const box = $('address-script');
    const length = Array.from(text).length;
    const count = length.toLocaleString('es-ES');
    box.hidden = false;
    if (length > ADDRESS_SCRIPT_MAX) {
      $('address-script-what').textContent = 'La dirección de la página trae un guion de teclas de ' +
        count + ' caracteres; desde la dirección se aceptan como mucho ' +
        ADDRESS_SCRIPT_MAX.toLocaleString('es-ES') + '. No se ejecuta: si lo quiere, péguelo en ' +
        'el cuadro «Guion de teclas».';
      $('address-script-text').hidden = true;
      $('address-script-run').hidden = true;
      document.body.dataset.script = 'refused';
      fitScale();
      return;
    }
    const shown = Array.from(text).slice(0, PREVIEW_CHARS).join('');
    $('address-script-what').textContent = 'La dirección de la página trae un guion de teclas de ' +
      count + ' caracteres' + (length > PREVIEW_CHARS ? ', que empieza así' : '') +
      '. Pulse «Ejecutar este guion» si quiere que se ejecute; sus capturas ({shot}, {text}, ' +
      '{state}) van a C:\\CAPTURAS con nombres nuevos.';
    $('address-script-text').textContent = shown + (length > PREVIEW_CHARS ? ' …' : '');
    document.body.dataset.script = 'waiting';
    fitScale();
    $('address-script-run').onclick = () => {
      box.hidden = true;
      fitScale();
      page.runScript(text);
      canvas.focus();
    };
  }
  $('address-script-drop').addEventListener('click', () => {
    $('address-script').hidden = true;
    fitScale();
    if (document.body.dataset.script !== 'queued') page.scriptState('none', '');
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

  // --- storage: what failed, where the user looks ---------------------------------

  function why(err) {
    if (err && err.name === 'QuotaExceededError') return 'no le queda espacio a esta página';
    return (err && (err.name || err.message)) || 'IndexedDB no responde';
  }
  // What could not be stored, above the screen: the last failed copy of the
  // drive (until one succeeds), and the last files refused (until closed).
  function showStorage(which, text) {
    const line = $('storage-' + which);
    line.textContent = text || '';
    line.hidden = !text;
    $('storage').hidden = $('storage-sync').hidden && $('storage-upload').hidden;
    fitScale();
  }
  $('storage-close').addEventListener('click', () => {
    showStorage('sync', '');
    showStorage('upload', '');
  });

  // One copy of drive C: into IndexedDB. IDBFS's own answer is not the
  // whole story: a request it lets fail is still reported done, and a
  // transaction the browser aborts at its end (a quota reached) is not
  // reported at all; the database's events tell both.
  function syncOnce(cb) {
    const db = typeof IDBFS !== 'undefined' && IDBFS.dbs ? IDBFS.dbs[HOME] : null;
    let over = false, refused = null;
    const onError = (e) => { refused = refused || (e.target && e.target.error) || new Error('IndexedDB'); };
    const onAbort = (e) => finish((e.target && e.target.error) || refused || new Error('IndexedDB'));
    function finish(err) {
      if (over) return;
      over = true;
      if (db) {
        db.removeEventListener('error', onError);
        db.removeEventListener('abort', onAbort);
      }
      cb(err || null);
    }
    if (db) {
      db.addEventListener('error', onError);
      db.addEventListener('abort', onAbort);
    }
    try {
      FS.syncfs(false, (err) => finish(err || refused));
    } catch (e) {
      finish(e);
    }
  }

  // IndexedDB follows the files in memory, one copy at a time; done(err)
  // once all that was written before the call is stored, or could not be.
  let syncing = false, syncAgain = false, syncDone = [], dirty = false;
  function persist(done) {
    if (!page.persistent) {  // nothing to copy to: said once, at the start
      if (done) done(null);
      return;
    }
    dirty = true;
    if (done) syncDone.push(done);
    if (syncing) { syncAgain = true; return; }
    syncing = true;
    syncOnce((err) => {
      syncing = false;
      if (syncAgain) { syncAgain = false; persist(); return; }
      dirty = !!err;
      document.body.dataset.storage = err ? 'failed' : 'ok';
      if (err) {
        console.warn('kelvano: drive C: not stored:', err);
        showStorage('sync', 'Este navegador no ha guardado los últimos cambios de la unidad C: (' +
                    why(err) + '). Lo que no está guardado se pierde al cerrar la página: ' +
                    'descargue lo que necesite de «Ficheros escritos por el programa», o haga sitio.');
      } else {
        showStorage('sync', '');
      }
      const callbacks = syncDone; syncDone = [];
      callbacks.forEach((f) => f(err));
    });
  }

  // Everything on drive C: is in IndexedDB too.
  page.persisted = () => !dirty;

  // The program's saves (app/web_main.cpp): what it wrote is looked at and
  // stored now; resolve(0) once it is in IndexedDB, resolve(1) if refused.
  page.storeNow = function (resolve) {
    if (page.drive) scan(true);
    persist((err) => resolve(err ? 1 : 0));
  };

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
  function scan(noPersist) {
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
      if (!noPersist) persist();
    }
  }

  if (params.has('keys')) offerScript(params.get('keys'));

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

  // A file brought in, not written by the program.
  function bringIn(path, bytes) {
    FS.writeFile(path, bytes);
    known[path] = FS.stat(path).mtime.getTime();
    delete written[path];
  }

  // Files opened or dropped: on drive C: once IndexedDB has them. Those it
  // refuses are taken out again (a file they replaced gets its bytes back),
  // and the page says so.
  async function takeFiles(files) {
    if (!page.drive || !files.length) return;
    const taken = new Set(FS.readdir(page.drive).map((n) => n.toUpperCase()));
    const notes = [], undo = [];
    for (const file of files) {
      const bytes = new Uint8Array(await file.arrayBuffer());
      const name = dosName(file.name, taken);
      taken.add(name.toUpperCase());
      const path = page.drive + '/' + name;
      undo.push([path, FS.analyzePath(path).exists ? FS.readFile(path) : null]);
      bringIn(path, bytes);
      notes.push(name === file.name ? name : file.name + ' → ' + name);
    }
    saveWritten();
    render();
    say('Copiando a C:: ' + notes.join(', '));
    persist((err) => {
      if (!err) {
        say('En C:: ' + notes.join(', '), 15);
        return;
      }
      for (const [path, earlier] of undo) {
        if (earlier) {
          bringIn(path, earlier);
        } else {
          FS.unlink(path);
          delete known[path];
        }
      }
      render();
      persist();
      say('');
      showStorage('upload', 'No se ha copiado a C:: ' + notes.join(', ') + '. El navegador no lo ' +
                  'ha guardado (' + why(err) + ').');
    });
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
    persist((err) => {
      if (!err) location.reload();
    });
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
          document.body.dataset.storage = 'none';
          showStorage('sync', 'Este navegador no guarda los ficheros entre visitas (sin ' +
                      'IndexedDB): lo que se escriba se pierde al cerrar la página.');
        }
        Module.removeRunDependency('drive-c');
      });
    }],
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
  };
})();
