#!/usr/bin/env python3
"""kelvano's web page in headless Chromium, against the native program.

- The README's walkthrough as a key script in the page's address: the
  canvas must hold the same pixels as the native headless screenshot of the
  same script, and the results file it saved must appear as a link whose
  download has the native run's bytes.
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
- Random keys from fixed seeds in the fresh page: the native screen.

Exit status 0 passed, 1 failed.
"""
import argparse
import json
import os
import pathlib
import random
import shutil
import subprocess
import sys
import tempfile
import time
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


def native_run(kelvano, demo, drive, script, shot):
    kelvano = str(pathlib.Path(kelvano).resolve())
    shutil.copytree(demo, drive, dirs_exist_ok=True)
    keys = drive.parent / (drive.name + ".keys")
    keys.write_text(script, encoding="utf-8")
    # In the drive, as in the page: the script's snapshots land on drive C:.
    subprocess.run([kelvano, "--keys", str(keys), "--drive-c", str(drive), "--screenshot", str(shot)],
                   check=True, timeout=60, cwd=drive)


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
        randoms = [random_script(seed, 5000) + f"{{state RANDOM{seed}.JSON}}" for seed in (1, 2)]
        # The second run starts again on the drive the first one left.
        for i, keys in enumerate(randoms):
            start = work / f"random{i - 1}" if i else a.demo
            native_run(a.kelvano, start, work / f"random{i}", keys, work / f"random{i}.png")
        downloads = work / "downloads"
        downloads.mkdir()

        with pd.serve(a.page) as url, pd.chromium(str(work / "profile"), str(downloads)) as d:
            d.get(url + "index.html?keys=" + urllib.parse.quote(script))
            wait_script_done(d)
            same_pixels("the walkthrough's screen", pd.canvas_rgba(d), (work / "native.png").read_bytes())
            pd.wait_for(d, "document.querySelector('#written a[download=\"TRANS.DAT\"]')", 10,
                        "a link to TRANS.DAT")
            got = download(d, "TRANS.DAT", downloads)
            assert got == (work / "native" / "TRANS.DAT").read_bytes(), "TRANS.DAT differs"
            print("ok: the saved results file downloads with the native run's bytes")
            assert pd.read_drive_file(d, "WALK.JSON") == (work / "native" / "WALK.JSON").read_bytes(), \
                "the state JSON differs"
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
                state = json.loads(pd.read_drive_file(d, "XRY.JSON"))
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

            for i, keys in enumerate(randoms):
                if i > 0:
                    d.get(url + "index.html")
                    pd.wait_for(d, "document.body.dataset.program === 'running'", 30, "a fresh start")
                d.execute_script("kelvanoPage.runScript(arguments[0])", keys)
                wait_script_done(d, 120)
                same_pixels(f"5000 random keys (seed {i + 1})", pd.canvas_rgba(d),
                            (work / f"random{i}.png").read_bytes())
                name = f"RANDOM{i + 1}.JSON"
                assert pd.read_drive_file(d, name) == (work / f"random{i}" / name).read_bytes(), \
                    name + " differs"
        return 0
    except AssertionError as e:
        print("FAIL:", e)
        return 1
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
