#!/usr/bin/env python3
"""kelvano's web page in headless Chromium, against the native program.

- The page is served as nginx's gzip_static would, from the copies
  compressed ahead beside its files, which hold the files' bytes.
- The README's walkthrough as a key script in the page's address: shown,
  it waits for its button; then the canvas must hold the same pixels as
  the native headless screenshot of the same script, and the results file
  it saved must appear as a link whose download has the native run's bytes.
- F12 from the keyboard: the picture appears as a link, shows the canvas
  and has the native program's bytes.
- A real measurement file uploaded through the file input (a long name gets
  a short one) and a series read from it by a script typed in the page's
  box: the same screen as the native run, and the state says so.
- A file dropped on the page lands on drive C:.
- Coming back (the same browser profile): the files are still there, and
  keys typed for real (Spanish characters, Ctrl+Left) give the native
  run's screen.
- Emptying drive C: after the question: the demo spectra alone again.
- Random keys from fixed seeds in the fresh page: the native screen; some
  60,000 keys leave the page painting frames all along.
- A link whose script names files of drive C: writes its snapshots to
  C:\\CAPTURAS under new names and replaces nothing; one too long is refused.
- The browser's storage full (a small quota, filled): an upload and a
  Grabar say that they failed (the program's own " Disco lleno. "), and
  neither is there at the next visit, nor does an upload that was to
  replace a file; with room again, Grabar is stored.
- The language: Spanish by default, English from the switch (the native
  --lang en title screen), kept for the next visit, from the address too;
  a program in use asks first. No console error in either, and every text
  of the page has its English.
- The link "Informe" after the walkthrough: it downloads the report of the
  run, with the transmission's section, the native program's Fichero,
  Informe bytes but for the times of day.
- An upload whose name is taken on drive C: (case aside, or a long name
  brought in before) asks: left out, kept beside under a new name, or
  replacing the file; the same bytes again ask nothing; one answer can
  hold for the rest of the files.

Exit status 0 passed, 1 failed.
"""
import argparse
import gzip
import json
import os
import pathlib
import random
import re
import shutil
import subprocess
import sys
import tempfile
import time
import traceback
import urllib.parse

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import page_driver as pd  # noqa: E402
from selenium.webdriver.common.by import By  # noqa: E402
from selenium.webdriver.common.keys import Keys  # noqa: E402
from selenium.webdriver.common.action_chains import ActionChains  # noqa: E402

XRY = "mo-nacl-30kv-cu-filter-2series.xry"
XRY_SHORT = "MO-NAC~1.XRY"
XRY_KEYS = "FLa" + XRY_SHORT + "{enter}2{state XRY.JSON}"
# Random keys from a fixed seed, run in the fresh page and natively: the
# menus, entry fields, graphs and their messages reached at random must give
# the same screen (Salir's S is left out: it would end the run).
RANDOM_KEYS = ["{enter}", "{esc}", "{up}", "{down}", "{left}", "{right}", "{pgup}", "{pgdn}",
               "{home}", "{end}", "{ctrl-left}", "{ctrl-right}", "{bksp}", "{tab}", "{del}",
               "{ins}", "MO_ZR.DAT{enter}", "MO_SIN.DAT{enter}"] + list("FPGCLanrxcdmDg1234567890.-+eE")


def random_script(seed, n):
    rng = random.Random(seed)
    return "".join(rng.choice(RANDOM_KEYS) for _ in range(n))


# Typed for real into the page after it starts again: the Spanish characters
# of an entry field and an extended key with Ctrl.
TYPED_SCRIPT = "FLaÑá¿{ctrl-left}z"


SNAPSHOTS = "CAPTURAS"  # the page's folder of a script's snapshots, on drive C:


def native_run(kelvano, demo, drive, script, shot, lang="es"):
    kelvano = str(pathlib.Path(kelvano).resolve())
    shutil.copytree(demo, drive, dirs_exist_ok=True)
    keys = drive.parent / (drive.name + ".keys")
    keys.write_text(script, encoding="utf-8")
    # As in the page: the script's snapshots land in C:\CAPTURAS.
    (drive / SNAPSHOTS).mkdir(exist_ok=True)
    subprocess.run([kelvano, "--lang", lang, "--keys", str(keys), "--drive-c", str(drive),
                    "--screenshot", str(shot)], check=True, timeout=60, cwd=drive / SNAPSHOTS)


def same_pixels(what, canvas, png_bytes):
    w, h, native = pd.png_rgba(png_bytes)
    assert (w, h) == (640, 480), f"{what}: the picture is {w} x {h}"
    if canvas != native:
        diff = sum(1 for i in range(0, len(native), 4) if canvas[i:i + 4] != native[i:i + 4])
        first = next(i for i in range(0, len(native), 4) if canvas[i:i + 4] != native[i:i + 4]) // 4
        raise AssertionError(f"{what}: {diff} pixels differ, the first at x={first % 640}, "
                             f"y={first // 640}: page {canvas[first*4:first*4+4].hex()}, "
                             f"native {native[first*4:first*4+4].hex()}")
    print(f"ok: {what}")


def link_names(d):
    return d.execute_script(
        "return Array.from(document.querySelectorAll('#written a')).map(a => a.download)")


def drive_has(d, name):
    return d.execute_script("return FS.analyzePath(kelvanoPage.drive + '/' + arguments[0]).exists", name)


def run_address_script(d, url, script):
    """Opens the page with the script in its address; checks that it is
    shown and waits, then presses its button."""
    d.get(url + "index.html?keys=" + urllib.parse.quote(script))
    pd.wait_for(d, "document.body.dataset.program === 'running'", 30, "the page to start")
    offer = d.find_element(By.ID, "address-script").text
    assert f"{len(script)} caracteres" in offer and script[:40] in offer, offer
    frames = d.execute_script("return kelvanoPage.frames")
    time.sleep(0.5)
    assert d.execute_script("return document.body.dataset.script") == "waiting", "it ran unasked"
    assert d.execute_script("return kelvanoPage.frames") == frames, "keys came before the button"
    d.find_element(By.ID, "address-script-run").click()
    wait_script_done(d)


# Every animation frame's time while a script runs: the longest gap between
# two is how long the page stood still.
WATCH_FRAMES = """
window.kvFrames = [];
(function tick(t) {
  kvFrames.push(t);
  if (document.body.dataset.script !== 'done') requestAnimationFrame(tick);
})(performance.now());"""
LONGEST_GAP = "return Math.max(...kvFrames.slice(1).map((t, i) => t - kvFrames[i]))"

# Fills the page's storage up to its quota with a database of its own
# (pieces of 64 KB down to 16 bytes, until the browser refuses each);
# FREE_QUOTA removes it.
FILL_QUOTA = """
const done = arguments[arguments.length - 1];
const open = indexedDB.open('kv-filler', 1);
open.onupgradeneeded = () => open.result.createObjectStore('s');
open.onsuccess = async () => {
  const db = open.result;
  let n = 0, stored = 0;
  const put = (size) => new Promise((resolve) => {
    const tx = db.transaction('s', 'readwrite');
    tx.objectStore('s').put(crypto.getRandomValues(new Uint8Array(size)), n++);
    tx.oncomplete = () => { stored += size; resolve(true); };
    tx.onabort = () => resolve(false);
  });
  for (let size = 65536; size >= 16; size /= 2) while (await put(size));
  db.close();
  done(stored);
};"""
FREE_QUOTA = """
const done = arguments[arguments.length - 1];
const r = indexedDB.deleteDatabase('kv-filler');
r.onsuccess = r.onerror = () => done(true);"""


def storage_notes(d):
    return d.execute_script("""return ['sync', 'upload'].map((w) => {
        const p = document.getElementById('storage-' + w);
        return p.hidden ? '' : p.textContent; })""")


def wait_script_done(d, timeout=60):
    state = pd.wait_for(d, "['done', 'error'].includes(document.body.dataset.script) && "
                           "document.body.dataset.script", timeout, "the key script to end")
    assert state == "done", "the page refused the script: " + d.find_element(By.ID, "script-state").text


def download(d, name, folder):
    """Clicks the link of drive C:'s file `name`; returns the downloaded bytes."""
    target = pathlib.Path(folder) / name
    if target.exists():
        target.unlink()
    d.find_element(By.CSS_SELECTOR, f'#written a[download="{name}"]').click()
    end = time.monotonic() + 30
    while time.monotonic() < end:
        if target.exists() and not (pathlib.Path(folder) / (name + ".crdownload")).exists():
            return target.read_bytes()
        time.sleep(0.05)
    raise AssertionError(f"{name} was not downloaded")


def english_gaps(page_js):
    """The texts the page passes through t() that have no English."""
    literal = r"'(?:[^'\\\n]|\\.)*'"
    joined = rf"{literal}(?:\s*\+\s*{literal})*"

    def text(match):
        return "".join(re.sub(r"\\(.)", r"\1", m[1:-1]) for m in re.findall(literal, match))
    block = page_js[page_js.index("const ENGLISH = {"):]
    block = block[:block.index("\n  };")]
    english = {text(m) for m in re.findall(rf"^    \[?({joined})\]?:", block, re.M)}
    wanted = {text(m) for m in re.findall(rf"\bt\(\s*({joined})", page_js)}
    assert wanted, "no text found in page.js"
    return sorted(wanted - english)


def restart_page(d, action, what):
    """Runs `action` (a click that reloads the page); waits for the new page."""
    d.execute_script("window.kvBefore = true")
    action()
    pd.wait_for(d, "!window.kvBefore && document.body.dataset.program === 'running'", 30, what)


def no_console_error(d, what):
    errors = pd.console_errors(d)
    assert not errors, f"{what}: console errors {errors}"


def check_language(d, url, titles):
    """The switch, the remembered choice and the address's; titles: the
    native title screens, language -> PNG bytes."""
    d.get(url + "index.html")
    pd.wait_for(d, "document.body.dataset.program === 'running' && kelvanoPage.frames", 30,
                "the page to start")
    assert d.execute_script("return [kelvanoPage.lang, document.documentElement.lang]") == ["es", "es"]
    same_pixels("the Spanish title screen", pd.canvas_rgba(d), titles["es"])
    no_console_error(d, "the Spanish page")

    restart_page(d, lambda: d.find_element(By.CSS_SELECTOR, '#language [data-lang="en"]').click(),
                 "the English page")
    pd.wait_for(d, "kelvanoPage.frames", 10, "the title screen")
    assert d.execute_script("return [kelvanoPage.lang, document.documentElement.lang]") == ["en", "en"]
    assert "lang=en" in d.current_url, d.current_url
    same_pixels("the English title screen after the switch", pd.canvas_rgba(d), titles["en"])
    assert "Open files" in d.find_element(By.ID, "panel").text
    pressed = d.find_element(By.CSS_SELECTOR, '#language [data-lang="en"]').get_attribute("aria-pressed")
    assert pressed == "true", pressed
    # The texts that come and go, in English too.
    d.execute_script("kelvanoPage.runScript('{bogus}')")
    pd.wait_for(d, "document.body.dataset.script === 'error'", 10, "the refused script")
    assert d.find_element(By.ID, "script-state").text.startswith("Script refused, line 1: "), \
        d.find_element(By.ID, "script-state").text
    assert d.execute_script("return kelvanoPage.untranslated") == [], \
        d.execute_script("return kelvanoPage.untranslated")
    no_console_error(d, "the English page")

    d.get(url + "index.html")
    pd.wait_for(d, "document.body.dataset.program === 'running' && kelvanoPage.frames", 30,
                "the page to start again")
    assert d.execute_script("return kelvanoPage.lang") == "en", "the choice was not kept"
    same_pixels("the English title screen at the next visit", pd.canvas_rgba(d), titles["en"])

    # A program in use asks before it starts again.
    d.find_element(By.ID, "screen").click()
    ActionChains(d).send_keys("F").perform()
    d.find_element(By.CSS_SELECTOR, '#language [data-lang="es"]').click()
    assert "Spanish" in d.switch_to.alert.text
    d.switch_to.alert.dismiss()
    time.sleep(0.5)
    assert d.execute_script("return kelvanoPage.lang") == "en"
    restart_page(d, lambda: (d.find_element(By.CSS_SELECTOR, '#language [data-lang="es"]').click(),
                             d.switch_to.alert.accept()), "the Spanish page")
    assert d.execute_script("return kelvanoPage.lang") == "es"

    d.get(url + "index.html?lang=en")
    pd.wait_for(d, "document.body.dataset.program === 'running' && kelvanoPage.frames", 30,
                "the page from an English link")
    same_pixels("the English title screen from the address", pd.canvas_rgba(d), titles["en"])
    d.get(url + "index.html")
    pd.wait_for(d, "document.body.dataset.program === 'running'", 30, "the page to start again")
    assert d.execute_script("return kelvanoPage.lang") == "es", "an address's language was kept"
    no_console_error(d, "the pages")
    print("ok: the language switch, kept for the next visit and from the address")


# The times of day in a report (its date, each section's time): the page's
# clock and time zone are not the native run's.
ISO_TIME = re.compile(rb"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d")


def check_report_link(d, downloads, native_report):
    """The link "Informe" after the walkthrough: the report of the page's
    run downloads, as the native Fichero, Informe wrote it."""
    d.find_element(By.ID, "report").click()
    pd.wait_for(d, "document.body.dataset.report", 10, "the report to be written")
    assert d.execute_script("return document.body.dataset.report") == "written", \
        d.find_element(By.ID, "status").text
    end = time.monotonic() + 30
    target = pathlib.Path(downloads) / "INFORME.HTM"
    while not (target.exists() and not target.with_name(target.name + ".crdownload").exists()):
        assert time.monotonic() < end, "INFORME.HTM was not downloaded"
        time.sleep(0.05)
    got = target.read_bytes()
    assert got == pd.read_drive_file(d, "INFORME.HTM"), "the download is not the file on C:"
    text = got.decode("utf-8")
    assert text.count('<section class="experiment">') == 1, text[:2000]
    assert "<h2>1. Espectros y transmisión</h2>" in text and "<svg" in text, text[:2000]
    assert "INFORME.HTM" in link_names(d), link_names(d)
    assert len(ISO_TIME.findall(got)) == len(ISO_TIME.findall(native_report)) >= 2
    # The page reads the tables the native build wrote with xraylib, and says so.
    page_tables = "xraylib (tablas del programa)".encode()
    assert page_tables in got, "the page's report does not name its tables"
    got = got.replace(page_tables, b"xraylib")
    assert ISO_TIME.sub(b"T", got) == ISO_TIME.sub(b"T", native_report), \
        "the page's report is not the native one"
    no_console_error(d, "the report link")
    print("ok: the link Informe downloads the report of the page's run")


def upload_files(d, *paths):
    d.execute_script("document.body.dataset.upload = ''")
    d.find_element(By.ID, "file-input").send_keys("\n".join(str(p) for p in paths))


def answer_upload(d, button, all_of_them=False):
    """Waits for the question about a taken name; answers it; returns its text."""
    pd.wait_for(d, "document.body.dataset.upload === 'asking'", 10, "the question about a taken name")
    text = d.find_element(By.ID, "upload-question").text
    if all_of_them:
        d.find_element(By.ID, "upload-all").click()
    d.find_element(By.ID, button).click()
    return text


def wait_uploaded(d):
    """Waits for the upload to be stored; returns what the page says of it."""
    pd.wait_for(d, "document.body.dataset.upload === 'done'", 10, "the upload to end")
    return d.find_element(By.ID, "status").text


def check_taken_names(d, folder):
    """Uploads under names that are taken on drive C:."""
    folder.mkdir()
    demo = pd.read_drive_file(d, "MO_ZR.DAT")
    new = b" 10   7 \r\n"
    (folder / "MO_ZR.DAT").write_bytes(new)
    (folder / "mo_zr.dat").write_bytes(new + new)

    upload_files(d, folder / "MO_ZR.DAT")
    question = answer_upload(d, "upload-skip")
    assert "MO_ZR.DAT" in question and f"{len(demo)} bytes" in question, question
    assert "el nuevo como MO_ZR~1.DAT" in question, question
    assert "sin copiar: MO_ZR.DAT" in wait_uploaded(d)
    assert pd.read_drive_file(d, "MO_ZR.DAT") == demo, "left out, yet replaced"

    upload_files(d, folder / "MO_ZR.DAT")
    answer_upload(d, "upload-keep-both")
    assert "MO_ZR.DAT → MO_ZR~1.DAT" in wait_uploaded(d)
    assert pd.read_drive_file(d, "MO_ZR.DAT") == demo and pd.read_drive_file(d, "MO_ZR~1.DAT") == new

    # The program does not heed case: mo_zr.dat is MO_ZR.DAT.
    upload_files(d, folder / "mo_zr.dat")
    answer_upload(d, "upload-replace")
    assert "mo_zr.dat → MO_ZR.DAT (reemplazado)" in wait_uploaded(d)
    assert pd.read_drive_file(d, "MO_ZR.DAT") == new + new and not drive_has(d, "mo_zr.dat")

    upload_files(d, folder / "mo_zr.dat")
    assert "(ya estaba así en C:)" in wait_uploaded(d), "the same bytes asked"

    # A long name brought in again is the short one it was given.
    long_name = folder / "long-named-spectrum.dat"
    long_name.write_bytes(new)
    upload_files(d, long_name)
    assert "long-named-spectrum.dat → LONG-N~1.DAT" in wait_uploaded(d)
    long_name.write_bytes(new + new)
    upload_files(d, long_name)
    assert "LONG-N~1.DAT" in answer_upload(d, "upload-replace")
    wait_uploaded(d)
    assert pd.read_drive_file(d, "LONG-N~1.DAT") == new + new and not drive_has(d, "LONG-N~2.DAT")

    # Two taken names in one lot, one answer for both.
    (folder / "MO_SIN.DAT").write_bytes(new)
    upload_files(d, folder / "MO_SIN.DAT", folder / "MO_ZR.DAT")
    question = answer_upload(d, "upload-keep-both", all_of_them=True)
    assert "MO_SIN.DAT" in question and "(1)" in question, question
    assert "MO_SIN.DAT → MO_SIN~1.DAT, MO_ZR.DAT → MO_ZR~2.DAT" in wait_uploaded(d)
    assert pd.read_drive_file(d, "MO_SIN~1.DAT") == new and pd.read_drive_file(d, "MO_ZR~2.DAT") == new
    no_console_error(d, "the uploads")
    print("ok: an upload under a taken name asks, and each answer does what it says")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--page", required=True)
    ap.add_argument("--kelvano", required=True)
    ap.add_argument("--demo", required=True)
    ap.add_argument("--keys", required=True)
    ap.add_argument("--real-data")
    a = ap.parse_args()

    work = pathlib.Path(tempfile.mkdtemp(prefix="kv-web-test."))
    try:
        # The state at the end of the walkthrough, as JSON: its numbers come
        # from the page's own float-to-text conversion.
        script = pathlib.Path(a.keys).read_text(encoding="utf-8") + "{state WALK.JSON}"
        # F12 changes nothing on the screen: the picture it leaves is the
        # page's F12 picture further down.
        native_run(a.kelvano, a.demo, work / "native", script + "{f12}", work / "native.png")
        xry = pathlib.Path(a.real_data).resolve() / "xry" / XRY if a.real_data else None
        if xry and xry.is_file():
            both = script + "{f12}" + XRY_KEYS
            (work / "native2").mkdir()
            shutil.copy(xry, work / "native2" / XRY_SHORT)
            native_run(a.kelvano, a.demo, work / "native2", both, work / "native2.png")
        else:
            xry = None
        native_run(a.kelvano, a.demo, work / "native3", TYPED_SCRIPT, work / "native3.png")
        # The same walkthrough with Fichero, Informe at its end.
        native_run(a.kelvano, a.demo, work / "native-report", script + "FI{enter}",
                   work / "native-report.png")
        native_report = (work / "native-report" / "INFORME.HTM").read_bytes()
        # The first one is long: some 60,000 keys.
        randoms = [random_script(seed, n) + f"{{state RANDOM{seed}.JSON}}"
                   for seed, n in ((1, 43000), (2, 5000))]
        # The second run starts again on the drive the first one left.
        for i, keys in enumerate(randoms):
            start = work / f"random{i - 1}" if i else a.demo
            native_run(a.kelvano, start, work / f"random{i}", keys, work / f"random{i}.png")
        titles = {}
        for lang in ("es", "en"):
            native_run(a.kelvano, a.demo, work / f"title-{lang}", "", work / f"title-{lang}.png", lang)
            titles[lang] = (work / f"title-{lang}.png").read_bytes()
        downloads = work / "downloads"
        downloads.mkdir()

        gaps = english_gaps((pathlib.Path(a.page) / "page.js").read_text(encoding="utf-8"))
        assert not gaps, f"texts of the page with no English: {gaps}"
        print("ok: every text the page writes has its English")

        page = pathlib.Path(a.page)
        for f in ("index.html", "page.js", "page.css", "kelvano.svg", "kelvano.js", "kelvano.wasm"):
            assert (page / (f + ".gz")).is_file(), f"no {f}.gz beside {f}"
            assert gzip.decompress((page / (f + ".gz")).read_bytes()) == (page / f).read_bytes(), f
            if shutil.which("brotli"):
                assert subprocess.run(["brotli", "-d", "-c", str(page / (f + ".br"))], check=True,
                                      capture_output=True).stdout == (page / f).read_bytes(), f
        sent = []
        with pd.serve(a.page, sent) as url, pd.chromium(str(work / "profile"), str(downloads)) as d:
            run_address_script(d, url, script)
            no_console_error(d, "the page")
            assert ("kelvano.wasm", "gzip") in sent or ("kelvano.wasm", "br") in sent, sent
            print("ok: the page runs from its copies compressed ahead")
            same_pixels("the walkthrough's screen", pd.canvas_rgba(d), (work / "native.png").read_bytes())
            pd.wait_for(d, "document.querySelector('#written a[download=\"TRANS.DAT\"]')", 10,
                        "a link to TRANS.DAT")
            got = download(d, "TRANS.DAT", downloads)
            assert got == (work / "native" / "TRANS.DAT").read_bytes(), "TRANS.DAT differs"
            print("ok: the saved results file downloads with the native run's bytes")
            assert pd.read_drive_file(d, SNAPSHOTS + "/WALK.JSON") == \
                (work / "native" / SNAPSHOTS / "WALK.JSON").read_bytes(), "the state JSON differs"
            print("ok: the state at the end has the native run's text")

            # F12 from the keyboard, into the focused canvas.
            d.find_element(By.ID, "screen").click()
            ActionChains(d).send_keys(Keys.F12).perform()
            pd.wait_for(d, "document.querySelector('#written a[download=\"KELV0001.PNG\"]')", 10,
                        "a link to the F12 picture")
            assert link_names(d)[0] == "KELV0001.PNG", link_names(d)
            picture = pd.read_drive_file(d, "KELV0001.PNG")
            same_pixels("the F12 picture", pd.canvas_rgba(d), picture)
            assert picture == (work / "native" / "KELV0001.PNG").read_bytes(), "KELV0001.PNG differs"
            print("ok: the F12 picture has the native program's bytes")
            check_report_link(d, downloads, native_report)

            if xry:
                d.find_element(By.ID, "file-input").send_keys(str(xry))
                pd.wait_for(d, "document.getElementById('status').textContent.includes('%s')" % XRY_SHORT,
                            10, "the upload")
                assert "MO-NAC~1.XRY" not in link_names(d), "an upload is listed as written"
                box = d.find_element(By.ID, "script")
                d.execute_script("arguments[0].value = arguments[1]", box, XRY_KEYS)
                d.find_element(By.ID, "run-script").click()
                wait_script_done(d)
                same_pixels("a series of the uploaded file", pd.canvas_rgba(d),
                            (work / "native2.png").read_bytes())
                state = json.loads(pd.read_drive_file(d, SNAPSHOTS + "/XRY.JSON"))
                assert state["attLoaded"] == 1 and state["attFileName"] == XRY_SHORT + ":2", state
                print("ok: a series of the uploaded .xry file read")
            else:
                print("skipped: the upload of a real .xry file (no real data)")

            # A file dropped on the page lands on drive C: as well.
            d.execute_script("""
                const dt = new DataTransfer();
                dt.items.add(new File(['10 5 20\\r\\n'], 'dropped.dat'));
                document.querySelector('main').dispatchEvent(
                    new DragEvent('drop', {dataTransfer: dt, bubbles: true, cancelable: true}));""")
            pd.wait_for(d, "FS.analyzePath(kelvanoPage.drive + '/dropped.dat').exists", 10, "the drop")
            assert pd.read_drive_file(d, "dropped.dat") == b"10 5 20\r\n"
            assert "dropped.dat" not in link_names(d), "a dropped file is listed as written"
            print("ok: a file dropped on the page")

            # Coming back: the files are still there.
            expected = set(link_names(d))
            pd.wait_for(d, "kelvanoPage.persisted()", 10, "the drive to be stored")
            d.get(url + "index.html")
            pd.wait_for(d, "document.body.dataset.program === 'running'", 30, "the page to start again")
            assert set(link_names(d)) == expected, (link_names(d), expected)
            if xry:
                assert d.execute_script(
                    "return !!FS.analyzePath(kelvanoPage.drive + '/%s').exists" % XRY_SHORT)
            print("ok: the files are still there after coming back")

            # Keys from the keyboard into the screen.
            d.find_element(By.ID, "screen").click()
            (ActionChains(d).send_keys("FLa").send_keys("Ñá¿").key_down(Keys.CONTROL)
             .send_keys(Keys.ARROW_LEFT).key_up(Keys.CONTROL).send_keys("z").send_keys(Keys.F12)
             .perform())
            # The picture of F12, the last key, says that every key was taken.
            pd.wait_for(d, "document.querySelector('#written a[download=\"KELV0002.PNG\"]')", 10,
                        "the second F12 picture")
            same_pixels("keys typed into an entry field", pd.canvas_rgba(d),
                        (work / "native3.png").read_bytes())

            # Emptying drive C:, after the question.
            d.execute_script("window.kvBefore = true")
            d.find_element(By.ID, "empty-drive").click()
            d.switch_to.alert.accept()
            pd.wait_for(d, "!window.kvBefore && document.body.dataset.program === 'running'", 30,
                        "the page to start again")
            assert link_names(d) == [], link_names(d)
            names = d.execute_script("return FS.readdir(kelvanoPage.drive)")
            assert "MO_ZR.DAT" in names and "TRANS.DAT" not in names and XRY_SHORT not in names, names
            print("ok: emptying drive C: leaves the demo spectra alone")

            gaps = []
            for i, keys in enumerate(randoms):
                if i > 0:
                    pd.wait_for(d, "kelvanoPage.persisted()", 10, "the drive to be stored")
                    d.get(url + "index.html")
                    pd.wait_for(d, "document.body.dataset.program === 'running'", 30, "a fresh start")
                d.execute_script(WATCH_FRAMES + "kelvanoPage.runScript(arguments[0])", keys)
                wait_script_done(d, 120)
                same_pixels(f"random keys (seed {i + 1})", pd.canvas_rgba(d),
                            (work / f"random{i}.png").read_bytes())
                name = f"RANDOM{i + 1}.JSON"
                assert pd.read_drive_file(d, SNAPSHOTS + "/" + name) == \
                    (work / f"random{i}" / SNAPSHOTS / name).read_bytes(), name + " differs"
                # A key's own work (drawing a graph) takes up to some 0.3 s
                # here; the page used to stand still for the whole script.
                gaps.append(d.execute_script(LONGEST_GAP))
                assert gaps[-1] < 2000, f"the page painted no frame for {gaps[-1]:.0f} ms"
            print(f"ok: the page painted all along the long script (longest gap {gaps[0]:.0f} ms)")

            # A link that names files of drive C: in its snapshots.
            pd.wait_for(d, "kelvanoPage.persisted()", 10, "the drive to be stored")
            kept = {n: pd.read_drive_file(d, n) for n in ("MO_SIN.DAT", "MO_ZR.DAT")}
            seeded = d.execute_script("return FS.readFile('/home/kelvano/seeded', {encoding: 'utf8'})")
            run_address_script(d, url, "{text MO_SIN.DAT}{text mo_sin.dat}{shot ..\\MO_ZR.DAT}"
                                       "{state /home/kelvano/seeded}")
            names = set(d.execute_script("return FS.readdir(kelvanoPage.drive + '/CAPTURAS')"))
            assert {"MO_SIN.DAT", "mo_sin~1.dat", "MO_ZR.DAT", "seeded"} <= names, names
            assert b"Fichero" in pd.read_drive_file(d, SNAPSHOTS + "/mo_sin~1.dat")
            pd.wait_for(d, "Array.from(document.querySelectorAll('#written a'))"
                           ".some(a => a.textContent === 'C:\\\\CAPTURAS\\\\mo_sin~1.dat')", 10,
                        "the snapshot's link")
            pd.wait_for(d, "kelvanoPage.persisted()", 10, "the drive to be stored")
            d.get(url + "index.html")
            pd.wait_for(d, "document.body.dataset.program === 'running'", 30, "the page to start again")
            for name, data in kept.items():
                assert pd.read_drive_file(d, name) == data, name + " was replaced"
            assert d.execute_script("return FS.readFile('/home/kelvano/seeded', {encoding: 'utf8'})") == seeded
            d.get(url + "index.html?keys=" + "x" * 20001)
            pd.wait_for(d, "document.body.dataset.script === 'refused'", 30, "the long script refused")
            assert "20.000" in d.find_element(By.ID, "address-script").text
            print("ok: a link's snapshots go to C:\\CAPTURAS under new names; a long one is refused")

        with pd.serve(a.page) as url, pd.chromium(str(work / "profile-lang")) as d:
            check_language(d, url, titles)
            check_taken_names(d, work / "uploads")

        # The browser's storage full: a quota of 300 KB for the page, filled.
        with pd.serve(a.page) as url, pd.chromium(str(work / "profile-full")) as d:
            d.get(url + "kelvano.svg")
            d.execute_cdp_cmd("Storage.overrideQuotaForOrigin",
                              {"origin": url.rstrip("/"), "quotaSize": 300_000})
            d.get(url + "index.html")
            pd.wait_for(d, "document.body.dataset.program === 'running' && kelvanoPage.persisted()", 30,
                        "the page to start")
            d.set_script_timeout(60)
            assert d.execute_async_script(FILL_QUOTA) > 0
            upload = work / "UP.DAT"
            upload.write_bytes(b" 10   5 \r\n" * 100)
            d.find_element(By.ID, "file-input").send_keys(str(upload))
            pd.wait_for(d, "!document.getElementById('storage-upload').hidden", 30, "the refused upload")
            assert "UP.DAT" in storage_notes(d)[1] and not drive_has(d, "UP.DAT"), storage_notes(d)
            assert "En C:" not in d.find_element(By.ID, "status").text
            demo = pd.read_drive_file(d, "MO_ZR.DAT")
            (work / "MO_ZR.DAT").write_bytes(b" 10   7 \r\n" * 100)
            upload_files(d, work / "MO_ZR.DAT")
            answer_upload(d, "upload-replace")
            pd.wait_for(d, "document.body.dataset.upload === 'refused'", 30, "the refused replacement")
            assert "MO_ZR.DAT (reemplazado)" in storage_notes(d)[1], storage_notes(d)
            assert pd.read_drive_file(d, "MO_ZR.DAT") == demo, "a refused upload replaced the file"
            walk = pathlib.Path(a.keys).read_text(encoding="utf-8")
            d.execute_script("kelvanoPage.runScript(arguments[0])", walk + "{text GRABAR.TXT}")
            wait_script_done(d)
            screen = pd.read_drive_file(d, SNAPSHOTS + "/GRABAR.TXT").decode("utf-8")
            assert " Disco lleno. " in screen, screen
            assert not drive_has(d, "TRANS.DAT"), "a refused Grabar left its file"
            assert storage_notes(d)[0], "the page does not say that the drive is not stored"
            print("ok: with the storage full, an upload and a Grabar say that they failed")

            d.execute_async_script(FREE_QUOTA)
            d.get(url + "index.html")
            pd.wait_for(d, "document.body.dataset.program === 'running'", 30, "the page to start again")
            assert not drive_has(d, "TRANS.DAT") and not drive_has(d, "UP.DAT")
            assert pd.read_drive_file(d, "MO_ZR.DAT") == demo, "a refused upload replaced the file"
            d.execute_script("kelvanoPage.runScript(arguments[0])", walk)
            wait_script_done(d)
            pd.wait_for(d, "kelvanoPage.persisted()", 10, "the drive to be stored")
            assert storage_notes(d) == ["", ""], storage_notes(d)
            d.get(url + "index.html")
            pd.wait_for(d, "document.body.dataset.program === 'running'", 30, "the page to start again")
            assert pd.read_drive_file(d, "TRANS.DAT") == (work / "native" / "TRANS.DAT").read_bytes()
            print("ok: with room again, Grabar is stored")
        return 0
    except AssertionError as e:
        print("FAIL:", e)
        traceback.print_exc()
        return 1
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
