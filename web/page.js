// The page around kelvano's screen: drive C: kept in IndexedDB, files in
// (a button, or dropped on the page; a name that is taken asks first) and
// out (links to what the program wrote), key scripts, the language (the
// page's and the program's, --lang), and what the program's web platform calls
// (platform/web_platform.cpp, app/web_main.cpp): showFrame, bell, status,
// scriptState, takeScript, yieldToBrowser, storeNow, driveReady,
// programEnded; and the link "Informe", which has the program write the
// report of what it computed (kv_write_report) and downloads it.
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

  // --- the language ----------------------------------------------------------

  // Spanish, or English: from the address (?lang=en), else the choice made
  // on an earlier visit, else Spanish. The program gets it as --lang.
  const LANGUAGES = ['es', 'en'];
  const LANG_KEY = 'kelvano.lang';
  function storedLanguage() {
    try { return localStorage.getItem(LANG_KEY); } catch (e) { return null; }
  }
  const lang = [params.get('lang'), storedLanguage()].find((l) => LANGUAGES.includes(l)) || 'es';
  page.lang = lang;
  const LOCALE = { es: 'es-ES', en: 'en-GB' }[lang];

  // The page's own texts in English, by their Spanish (the screen's texts
  // come from the program's catalogue). Static ones by the element's
  // content, whitespace folded.
  const ENGLISH = {
    'Cerrar el aviso': 'Close the notice',
    '×': '×',
    'Ejecutar este guion': 'Run this script',
    'No ejecutarlo': 'Do not run it',
    'Reemplazarlo': 'Replace it',
    'No copiarlo': 'Do not copy it',
    'Pantalla de kelvano: pulse aquí para escribir': 'kelvano\'s screen: click here to type',
    'Pulse sobre la pantalla para que reciba las teclas.': 'Click the screen for it to take the keys.',
    'Idioma': 'Language',
    'Idioma:': 'Language:',
    'Unidad C:': 'Drive C:',
    'Abrir ficheros': 'Open files',
    'Vaciar la unidad C:': 'Empty drive C:',
    ['Los ficheros abiertos, o soltados sobre la página, se copian a C:. Todo lo que hay en C: se ' +
      'conserva en este navegador entre visitas.']:
      'Files opened, or dropped on the page, are copied to C:. Everything on C: is kept in this ' +
      'browser between visits.',
    'Ficheros escritos por el programa': 'Files written by the program',
    'Informe': 'Report',
    'el informe de laboratorio de lo calculado hasta ahora, en C:\\INFORME.HTM':
      'the lab report of what has been computed so far, in C:\\INFORME.HTM',
    'El informe no se ha escrito: el programa no está en marcha.':
      'The report has not been written: the program is not running.',
    'El informe no se ha escrito en C: (error %1).':
      'The report has not been written on C: (error %1).',
    'Informe escrito en C:\\INFORME.HTM.': 'Report written in C:\\INFORME.HTM.',
    'Ninguno todavía.': 'None yet.',
    'Guion de teclas': 'Key script',
    'Ejecutar el guion': 'Run the script',
    ['Las mismas teclas y órdenes entre llaves que <code>kelvano --keys</code>; las capturas ' +
      '(<code>{shot}</code>, <code>{text}</code>, <code>{state}</code>) van a C:\\CAPTURAS, ' +
      'siempre con un nombre nuevo. También en la dirección de la página, <code>?keys=…</code> ' +
      '(hasta 20&nbsp;000 caracteres): la página lo muestra y lo ejecuta cuando se pulsa su botón.']:
      'The same keys and commands in braces as <code>kelvano --keys</code>; the snapshots ' +
      '(<code>{shot}</code>, <code>{text}</code>, <code>{state}</code>) go to C:\\CAPTURAS, ' +
      'always under a new name. Also in the page\'s address, <code>?keys=…</code> (up to ' +
      '20,000 characters): the page shows it and runs it when its button is pressed.',
    'En espera…': 'Waiting…',
    'En marcha…': 'Running…',
    'Terminado: el teclado manda.': 'Done: the keyboard has it again.',
    'Guion rechazado, línea %1': 'Script refused, line %1',
    ['La dirección de la página trae un guion de teclas de %1 caracteres; desde la dirección se ' +
      'aceptan como mucho %2. No se ejecuta: si lo quiere, péguelo en el cuadro «Guion de teclas».']:
      'The page\'s address brings a key script of %1 characters; from the address at most %2 are ' +
      'taken. It is not run: if you want it, paste it into the box "Key script".',
    ['La dirección de la página trae un guion de teclas de %1 caracteres. Pulse «Ejecutar este ' +
      'guion» si quiere que se ejecute; sus capturas ({shot}, {text}, {state}) van a C:\\CAPTURAS ' +
      'con nombres nuevos.']:
      'The page\'s address brings a key script of %1 characters. Press "Run this script" if you ' +
      'want it to run; its snapshots ({shot}, {text}, {state}) go to C:\\CAPTURAS under new names.',
    ['La dirección de la página trae un guion de teclas de %1 caracteres, que empieza así. Pulse ' +
      '«Ejecutar este guion» si quiere que se ejecute; sus capturas ({shot}, {text}, {state}) van ' +
      'a C:\\CAPTURAS con nombres nuevos.']:
      'The page\'s address brings a key script of %1 characters, which begins as below. Press ' +
      '"Run this script" if you want it to run; its snapshots ({shot}, {text}, {state}) go to ' +
      'C:\\CAPTURAS under new names.',
    'no le queda espacio a esta página': 'this page has no room left',
    'IndexedDB no responde': 'IndexedDB does not answer',
    ['Este navegador no ha guardado los últimos cambios de la unidad C: (%1). Lo que no está ' +
      'guardado se pierde al cerrar la página: descargue lo que necesite de «Ficheros escritos por ' +
      'el programa», o haga sitio.']:
      'This browser has not stored the latest changes of drive C: (%1). What is not stored is ' +
      'lost when the page is closed: download what you need from "Files written by the ' +
      'program", or make room.',
    'El programa ha terminado. Recargue la página para volver a empezar.':
      'The program has ended. Reload the page to start again.',
    'En C: ya hay un fichero %1 (%2 bytes, del %3). ¿Qué se hace con «%4»?':
      'Drive C: already has a file %1 (%2 bytes, of %3). What should be done with "%4"?',
    'En C: ya hay una carpeta %1. ¿Qué se hace con el fichero «%2»?':
      'Drive C: already has a folder %1. What should be done with the file "%2"?',
    'Conservar los dos: el nuevo como %1': 'Keep both: the new one as %1',
    'Lo mismo con los demás ficheros de esta tanda cuyo nombre ya está en C: (%1)':
      'The same for the other files of this lot whose name is taken on C: (%1)',
    '%1 (reemplazado)': '%1 (replaced)',
    '%1 (ya estaba así en C:)': '%1 (already so on C:)',
    'sin copiar: %1': 'not copied: %1',
    'No se ha copiado nada a C:.': 'Nothing has been copied to C:.',
    'Copiando a C:: %1': 'Copying to C:: %1',
    'En C:: %1': 'On C:: %1',
    'No se ha copiado a C:: %1. El navegador no lo ha guardado (%2).':
      'Not copied to C:: %1. The browser has not stored it (%2).',
    ['¿Vaciar la unidad C:? Se borran todos sus ficheros, también los escritos por el programa; ' +
      'el programa vuelve a empezar con los espectros de demostración.']:
      'Empty drive C:? All its files are deleted, those the program wrote too; the program ' +
      'starts again with the demo spectra.',
    ['Este navegador no guarda los ficheros entre visitas (sin IndexedDB): lo que se escriba se ' +
      'pierde al cerrar la página.']:
      'This browser does not keep files between visits (no IndexedDB): what is written is lost ' +
      'when the page is closed.',
    'El idioma sigue siendo el mismo: la unidad C: no está guardada.':
      'The language stays as it is: drive C: is not stored.',
  };
  // What the English page lacks a text for (none, when all is well).
  page.untranslated = [];
  // A text of the page in its language; %1, %2, ... take the values.
  function t(spanish, ...values) {
    let text = spanish;
    if (lang === 'en') {
      if (spanish in ENGLISH) text = ENGLISH[spanish];
      else page.untranslated.push(spanish);
    }
    return text.replace(/%(\d)/g, (m, i) => values[i - 1]);
  }
  // The page's own elements in its language: those that have a text of
  // their own, and the labels read out for the others. A part in another
  // language (lang="...") stays as it is.
  function translatePage(root) {
    for (const el of root.children) {
      if (el.hasAttribute('lang') || ['SCRIPT', 'TEXTAREA'].includes(el.tagName)) continue;
      const label = el.getAttribute('aria-label');
      if (label) el.setAttribute('aria-label', t(label));
      const html = el.innerHTML.replace(/\s+/g, ' ').trim();
      if (html in ENGLISH) {
        el.innerHTML = ENGLISH[html];
        continue;
      }
      if (Array.from(el.childNodes).some((n) => n.nodeType === Node.TEXT_NODE && n.textContent.trim()))
        page.untranslated.push(html);
      translatePage(el);
    }
  }
  document.documentElement.lang = lang;
  if (lang !== 'es') translatePage(document.body);

  // --- the screen ------------------------------------------------------------

  // Whole device pixels per screen pixel, the largest that fits under the
  // notices above the screen.
  function fitScale() {
    const dpr = window.devicePixelRatio || 1;
    const notices = ['storage', 'address-script', 'upload-question']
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
    const text = {
      queued: () => t('En espera…'),
      running: () => t('En marcha…'),
      done: () => t('Terminado: el teclado manda.'),
      error: () => t('Guion rechazado, línea %1', detail),
    }[state];
    $('script-state').textContent = text ? text() : '';
  };
  // A script for the program to take when it next waits for a key.
  page.runScript = function (text) {
    used = true;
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
    const count = length.toLocaleString(LOCALE);
    box.hidden = false;
    if (length > ADDRESS_SCRIPT_MAX) {
      $('address-script-what').textContent = t(
        'La dirección de la página trae un guion de teclas de %1 caracteres; desde la dirección se ' +
        'aceptan como mucho %2. No se ejecuta: si lo quiere, péguelo en el cuadro «Guion de teclas».',
        count, ADDRESS_SCRIPT_MAX.toLocaleString(LOCALE));
      $('address-script-text').hidden = true;
      $('address-script-run').hidden = true;
      document.body.dataset.script = 'refused';
      fitScale();
      return;
    }
    const shown = Array.from(text).slice(0, PREVIEW_CHARS).join('');
    $('address-script-what').textContent = length > PREVIEW_CHARS
      ? t('La dirección de la página trae un guion de teclas de %1 caracteres, que empieza así. ' +
          'Pulse «Ejecutar este guion» si quiere que se ejecute; sus capturas ({shot}, {text}, ' +
          '{state}) van a C:\\CAPTURAS con nombres nuevos.', count)
      : t('La dirección de la página trae un guion de teclas de %1 caracteres. Pulse «Ejecutar ' +
          'este guion» si quiere que se ejecute; sus capturas ({shot}, {text}, {state}) van a ' +
          'C:\\CAPTURAS con nombres nuevos.', count);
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
    if (err && err.name === 'QuotaExceededError') return t('no le queda espacio a esta página');
    return (err && (err.name || err.message)) || t('IndexedDB no responde');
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
        showStorage('sync', t('Este navegador no ha guardado los últimos cambios de la unidad C: ' +
                              '(%1). Lo que no está guardado se pierde al cerrar la página: ' +
                              'descargue lo que necesite de «Ficheros escritos por el programa», ' +
                              'o haga sitio.', why(err)));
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
      li.textContent = t('Ninguno todavía.');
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
      when.textContent = new Date(written[path]).toLocaleString(LOCALE) + ', ' + bytes.length + ' bytes';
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

  page.driveReady = function (drive, state) {
    page.drive = drive;
    page.state = state;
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
    page.state = 0;  // the program's state goes with it
    document.body.dataset.program = 'ended';
    scan();
    say(t('El programa ha terminado. Recargue la página para volver a empezar.'));
  };

  // The link "Informe": the program writes the report of what it computed
  // to C:\INFORME.HTM (between two keys: the page runs only while the
  // program waits), and the file's link among those written downloads it.
  // document.body.dataset.report: written, or failed.
  const REPORT = 'INFORME.HTM';
  $('report').addEventListener('click', (e) => {
    e.preventDefault();
    if (!page.state || document.body.dataset.program !== 'running') {
      document.body.dataset.report = 'failed';
      say(t('El informe no se ha escrito: el programa no está en marcha.'), 15);
      return;
    }
    const err = Module._kv_write_report(page.state);
    if (err) {
      document.body.dataset.report = 'failed';
      say(t('El informe no se ha escrito en C: (error %1).', err), 15);
      return;
    }
    // Seen as written even when its time is the one known: the link must
    // take the new bytes.
    delete known[page.drive + '/' + REPORT];
    scan();
    const link = document.querySelector('#written a[data-path="' + page.drive + '/' + REPORT + '"]');
    if (link) link.click();
    document.body.dataset.report = 'written';
    say(t('Informe escrito en C:\\INFORME.HTM.'), 8);
    canvas.focus();
  });

  // A name the program can take: at most 8 + 3 characters (the entry field
  // holds 12).
  function fitsDos(name) {
    return /^[^.\\/:*?"<>| ]{1,8}(\.[^.\\/:*?"<>| ]{1,3})?$/.test(name);
  }
  // A new name after `name` that is not taken, as DOS shortens one:
  // NOMBRE~1.EXT, NOMBRE~2.EXT, ...
  function freeName(name, taken) {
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

  // The short names that files with a longer name were given: the same
  // file brought in again is the file already there under that name.
  const SHORTENED = HOME + '/shortened.json';  // long name -> name on C:
  function loadShortened() {
    try { return JSON.parse(FS.readFile(SHORTENED, { encoding: 'utf8' })); } catch (e) { return {}; }
  }

  // What to do with a file whose name is taken on C:: the question above
  // the screen; resolves to { answer: 'replace' | 'both' | 'skip', all }
  // (all: the same for the rest of this lot).
  function askTaken(what, both, canReplace, more) {
    return new Promise((resolve) => {
      const box = $('upload-question');
      $('upload-question-what').textContent = what;
      $('upload-keep-both').textContent = t('Conservar los dos: el nuevo como %1', both);
      $('upload-replace').hidden = !canReplace;
      $('upload-all').checked = false;
      $('upload-all-line').hidden = !more;
      $('upload-all-text').textContent =
        t('Lo mismo con los demás ficheros de esta tanda cuyo nombre ya está en C: (%1)', more);
      box.hidden = false;
      document.body.dataset.upload = 'asking';
      fitScale();
      const answer = (a) => {
        box.hidden = true;
        document.body.dataset.upload = 'copying';
        fitScale();
        box.onkeydown = null;
        resolve({ answer: a, all: $('upload-all').checked });
      };
      $('upload-replace').onclick = () => answer('replace');
      $('upload-keep-both').onclick = () => answer('both');
      $('upload-skip').onclick = () => answer('skip');
      box.onkeydown = (e) => { if (e.key === 'Escape') answer('skip'); };
      $('upload-keep-both').focus();
    });
  }

  function sameBytes(a, b) {
    return a.length === b.length && a.every((x, i) => x === b[i]);
  }

  // Files opened or dropped: on drive C: once IndexedDB has them. A name
  // already on C: (the program's names do not heed case) is asked about
  // first: the file there replaced, both kept, or the new one left out;
  // the same bytes again are simply there already. Files IndexedDB refuses
  // are taken out again (a file they replaced gets its bytes back), and the
  // page says so. The lot's state is document.body.dataset.upload:
  // copying, asking, then done or refused.
  async function takeFiles(files) {
    if (!page.drive || !files.length) return;
    document.body.dataset.upload = 'copying';
    const names = new Map();  // upper case -> the name on C:
    for (const n of FS.readdir(page.drive)) names.set(n.toUpperCase(), n);
    const shortened = loadShortened();
    const shortenedBefore = JSON.stringify(shortened);
    const notes = [], skipped = [], undo = [];
    const taken = () => new Set(names.keys());
    // The name a file would take, and whether something on C: has it.
    const placeOf = (file) => {
      let name = file.name;
      if (!fitsDos(name)) {
        const earlier = shortened[name];
        name = earlier && names.has(earlier.toUpperCase()) ? earlier : freeName(name, taken());
      }
      return { name: names.get(name.toUpperCase()) || name, taken: names.has(name.toUpperCase()) };
    };
    let always = null;  // the answer given for the rest of the lot
    for (let i = 0; i < files.length; i++) {
      const file = files[i];
      const bytes = new Uint8Array(await file.arrayBuffer());
      let { name, taken: isTaken } = placeOf(file);
      let note = name === file.name ? name : file.name + ' → ' + name;
      if (isTaken) {
        const there = page.drive + '/' + name;
        const st = FS.stat(there);
        const isFolder = FS.isDir(st.mode);
        if (!isFolder && sameBytes(FS.readFile(there), bytes)) {
          notes.push(t('%1 (ya estaba así en C:)', note));
          continue;
        }
        const both = freeName(name, taken());
        let answer = always;
        if (!answer || (answer === 'replace' && isFolder)) {
          const more = files.slice(i + 1).filter((f) => placeOf(f).taken).length;
          const what = isFolder
            ? t('En C: ya hay una carpeta %1. ¿Qué se hace con el fichero «%2»?', name, file.name)
            : t('En C: ya hay un fichero %1 (%2 bytes, del %3). ¿Qué se hace con «%4»?', name,
                st.size, st.mtime.toLocaleString(LOCALE), file.name);
          const reply = await askTaken(what, both, !isFolder, more);
          answer = reply.answer;
          if (reply.all) always = answer;
        }
        if (answer === 'skip') {
          skipped.push(file.name);
          continue;
        }
        if (answer === 'both') {
          name = both;
          note = file.name + ' → ' + name;
        } else {
          note = t('%1 (reemplazado)', note);
        }
      }
      const path = page.drive + '/' + name;
      const earlier = FS.analyzePath(path).exists;
      undo.push([path, earlier ? FS.readFile(path) : null, written[path]]);
      bringIn(path, bytes);
      names.set(name.toUpperCase(), name);
      if (name !== file.name && !fitsDos(file.name)) shortened[file.name] = name;
      notes.push(note);
    }
    canvas.focus();
    const left = skipped.length ? t('sin copiar: %1', skipped.join(', ')) : '';
    if (!undo.length) {
      say(notes.length ? t('En C:: %1', notes.join(', ')) + (left ? '; ' + left : '')
                       : t('No se ha copiado nada a C:.') + (left ? ' (' + left + ')' : ''), 15);
      document.body.dataset.upload = 'done';
      return;
    }
    if (JSON.stringify(shortened) !== shortenedBefore) FS.writeFile(SHORTENED, JSON.stringify(shortened));
    saveWritten();
    render();
    say(t('Copiando a C:: %1', notes.join(', ')));
    persist((err) => {
      if (!err) {
        say(t('En C:: %1', notes.join(', ')) + (left ? '; ' + left : ''), 15);
        document.body.dataset.upload = 'done';
        return;
      }
      for (const [path, earlier, when] of undo.reverse()) {
        if (earlier) {
          bringIn(path, earlier);
          if (when !== undefined) written[path] = when;
        } else {
          FS.unlink(path);
          delete known[path];
        }
      }
      FS.writeFile(SHORTENED, shortenedBefore);
      saveWritten();
      render();
      persist();
      say('');
      showStorage('upload', t('No se ha copiado a C:: %1. El navegador no lo ha guardado (%2).',
                              notes.join(', '), why(err)));
      document.body.dataset.upload = 'refused';
    });
  }
  // One lot at a time: a second one waits for the questions of the first.
  let uploads = Promise.resolve();
  function takeFilesInTurn(files) {
    uploads = uploads.then(() => takeFiles(files)).catch((e) => console.warn('kelvano: upload:', e));
    return uploads;
  }

  $('open-files').addEventListener('click', () => $('file-input').click());
  $('file-input').addEventListener('change', (e) => {
    takeFilesInTurn(Array.from(e.target.files)).finally(() => { e.target.value = ''; });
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
    takeFilesInTurn(Array.from(e.dataTransfer.files));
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
    if (!confirm(t('¿Vaciar la unidad C:? Se borran todos sus ficheros, también los escritos por ' +
                   'el programa; el programa vuelve a empezar con los espectros de ' +
                   'demostración.'))) return;
    removeAll(HOME);
    persist((err) => {
      if (!err) location.reload();
    });
  });
  window.addEventListener('pagehide', () => { if (page.drive) { scan(); persist(); } });

  // --- the language switch ---------------------------------------------------------

  // Something the program would lose if it started again: a key or a script
  // since it started.
  let used = false;
  canvas.addEventListener('keydown', () => { used = true; });

  // The page again in the other language, once drive C: is stored: the
  // choice is kept for the next visits, and the address says it too.
  function switchLanguage(to) {
    if (to === lang) return;
    if ((used || !page.persistent) && document.body.dataset.program === 'running') {
      const question = {
        es: page.persistent
          ? '¿Pasar a inglés? El programa vuelve a empezar: se pierde lo que no esté grabado en C:.'
          : '¿Pasar a inglés? El programa vuelve a empezar, y este navegador no guarda la ' +
            'unidad C:: se pierde todo lo que hay en ella.',
        en: page.persistent
          ? 'Switch to Spanish? The program starts again: what is not saved on C: is lost.'
          : 'Switch to Spanish? The program starts again, and this browser does not keep ' +
            'drive C:: everything on it is lost.',
      }[lang];
      if (!confirm(question)) return;
    }
    const go = () => {
      try { localStorage.setItem(LANG_KEY, to); } catch (e) { /* the address says it */ }
      const url = new URL(location.href);
      url.searchParams.set('lang', to);
      location.replace(url.href);
    };
    if (!page.drive) { go(); return; }
    scan(true);
    persist((err) => {
      if (err) say(t('El idioma sigue siendo el mismo: la unidad C: no está guardada.'), 15);
      else go();
    });
  }
  for (const button of document.querySelectorAll('#language button')) {
    button.setAttribute('aria-pressed', String(button.dataset.lang === lang));
    button.addEventListener('click', () => switchLanguage(button.dataset.lang));
  }

  // --- the program ---------------------------------------------------------------

  window.Module = {
    arguments: ['--lang', lang],
    preRun: [function () {
      FS.mkdir(HOME);
      FS.mount(IDBFS, {}, HOME);
      Module.addRunDependency('drive-c');
      FS.syncfs(true, (err) => {
        if (err) {
          page.persistent = false;
          document.body.dataset.storage = 'none';
          showStorage('sync', t('Este navegador no guarda los ficheros entre visitas (sin ' +
                                'IndexedDB): lo que se escriba se pierde al cerrar la página.'));
        }
        Module.removeRunDependency('drive-c');
      });
    }],
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
  };
})();
