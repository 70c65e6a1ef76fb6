"""Serving the web page on 127.0.0.1 and driving it in headless Chromium;
reading PNG files and the page's canvas as RGBA bytes. Used by the page's
test and by tools/bench_web.py."""
import base64
import contextlib
import functools
import http.server
import os
import struct
import threading
import time
import zlib

from selenium import webdriver
from selenium.webdriver.chrome.options import Options
from selenium.webdriver.chrome.service import Service


class _QuietHandler(http.server.SimpleHTTPRequestHandler):
    """Sends a file's copy compressed ahead (FILE.br, FILE.gz) to a browser
    that takes it, as nginx's brotli_static / gzip_static do; `sent` gathers
    (name, encoding) of each file sent so."""
    extensions_map = dict(http.server.SimpleHTTPRequestHandler.extensions_map,
                          **{".wasm": "application/wasm", ".js": "text/javascript"})
    sent = None  # a list: copies compressed ahead are sent

    def log_message(self, *args):
        pass

    def send_head(self):
        path = self.translate_path(self.path)
        accepted = [e.split(";")[0].strip() for e in self.headers.get("Accept-Encoding", "").split(",")]
        if self.sent is not None and os.path.isfile(path):
            for encoding, suffix in (("br", ".br"), ("gzip", ".gz")):
                if encoding in accepted and os.path.isfile(path + suffix):
                    f = open(path + suffix, "rb")
                    self.send_response(200)
                    self.send_header("Content-Type", self.guess_type(path))
                    self.send_header("Content-Encoding", encoding)
                    self.send_header("Content-Length", str(os.fstat(f.fileno()).st_size))
                    self.send_header("Vary", "Accept-Encoding")
                    self.end_headers()
                    self.sent.append((os.path.basename(path), encoding))
                    return f
        return super().send_head()


@contextlib.contextmanager
def serve(folder, precompressed=None):
    """The folder over HTTP on 127.0.0.1, on a free port; yields the base URL.
    With a list for `precompressed`, the copies compressed ahead are sent
    where they exist, and each one sent is noted in the list."""
    handler = functools.partial(type("Handler", (_QuietHandler,), {"sent": precompressed}),
                                directory=folder)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    thread = threading.Thread(target=server.serve_forever, daemon=True)
    thread.start()
    try:
        yield f"http://127.0.0.1:{server.server_address[1]}/"
    finally:
        server.shutdown()
        server.server_close()


@contextlib.contextmanager
def chromium(profile, downloads=None):
    """Headless Chromium with its own profile folder (IndexedDB lives there)."""
    o = Options()
    o.binary_location = "/usr/bin/chromium"
    for a in ("--headless=new", "--disable-gpu", "--window-size=1400,1100",
              f"--user-data-dir={profile}", "--no-first-run", "--autoplay-policy=no-user-gesture-required"):
        o.add_argument(a)
    if os.geteuid() == 0:
        o.add_argument("--no-sandbox")  # Chromium refuses to run as root with its sandbox
    o.set_capability("goog:loggingPrefs", {"browser": "ALL"})  # console_errors() reads it
    if downloads:
        o.add_experimental_option("prefs", {"download.default_directory": downloads,
                                            "download.prompt_for_download": False})
    driver = webdriver.Chrome(options=o, service=Service(executable_path="/usr/bin/chromedriver"))
    try:
        yield driver
    finally:
        driver.quit()


def wait_for(driver, expression, timeout=60, what=None):
    """Polls the JavaScript expression until it is truthy; returns its value."""
    end = time.monotonic() + timeout
    while True:
        value = driver.execute_script("return " + expression)
        if value:
            return value
        if time.monotonic() > end:
            raise AssertionError(f"timed out waiting for {what or expression}")
        time.sleep(0.05)


def console_errors(driver):
    """The errors written to the page's console since the last call."""
    return [e["message"] for e in driver.get_log("browser") if e["level"] == "SEVERE"]


def canvas_rgba(driver):
    """The canvas's 640 x 480 pixels, RGBA."""
    b64 = driver.execute_script("""
        const c = document.getElementById('screen');
        const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
        let s = '';
        for (let i = 0; i < d.length; i += 0x8000)
            s += String.fromCharCode.apply(null, d.subarray(i, i + 0x8000));
        return btoa(s);""")
    return base64.b64decode(b64)


def read_drive_file(driver, dos_name):
    """A file of drive C: as the page holds it."""
    b64 = driver.execute_script("""
        const d = FS.readFile(kelvanoPage.drive + '/' + arguments[0]);
        let s = '';
        for (let i = 0; i < d.length; i += 0x8000)
            s += String.fromCharCode.apply(null, d.subarray(i, i + 0x8000));
        return btoa(s);""", dos_name)
    return base64.b64decode(b64)


def png_rgba(data):
    """Width, height and RGBA bytes of a non-interlaced PNG (palette of up to
    8 bits, or 8-bit RGB / RGBA)."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    pos, idat, palette = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            w, h, depth, ctype, _, _, interlace = struct.unpack(">IIBBBBB", body)
            assert interlace == 0
        elif kind == b"PLTE":
            palette = [body[i:i + 3] for i in range(0, len(body), 3)]
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    channels = {3: 1, 2: 3, 6: 4}[ctype]
    bpp = max(1, channels * depth // 8)
    stride = (w * channels * depth + 7) // 8
    rows, prev, i = [], bytearray(stride), 0
    for _ in range(h):
        f, line = raw[i], bytearray(raw[i + 1:i + 1 + stride])
        i += 1 + stride
        for x in range(stride):
            a = line[x - bpp] if x >= bpp else 0
            b, c = prev[x], prev[x - bpp] if x >= bpp else 0
            if f == 1:
                line[x] = (line[x] + a) & 255
            elif f == 2:
                line[x] = (line[x] + b) & 255
            elif f == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        prev = line
    out = bytearray()
    for line in rows:
        if ctype == 3:
            per = 8 // depth
            for x in range(w):
                byte = line[x // per]
                index = (byte >> (8 - depth * (x % per + 1))) & ((1 << depth) - 1)
                out += palette[index] + b"\xff"
        elif ctype == 2:
            for x in range(w):
                out += line[3 * x:3 * x + 3] + b"\xff"
        else:
            out += line
    return w, h, bytes(out)
