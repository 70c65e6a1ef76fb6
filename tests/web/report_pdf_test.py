"""The lab report printed to PDF by headless Chromium: kelvano --report on
the 9-series Duane-Hunt file and on the Dortmund absorber scans, each
report loaded with no console error and printed on A4, with one page or more
per section (each section starts a page; the head has its own).

usage: report_pdf_test.py KELVANO REAL_DATA_DIR OUT_DIR
exit status 0, 1 on a failure, 77 when Chromium or Selenium is missing."""
import base64
import glob
import os
import re
import subprocess
import sys
import tempfile

try:
    from selenium import webdriver
    from selenium.webdriver.chrome.options import Options
    from selenium.webdriver.chrome.service import Service
except ImportError:
    print("SKIP: no selenium")
    sys.exit(77)


def pdf_pages(data):
    return len(re.findall(rb"/Type\s*/Page[^s]", data))


def main():
    kelvano, real, out = sys.argv[1:4]
    if not os.path.exists("/usr/bin/chromium") or not os.path.exists("/usr/bin/chromedriver"):
        print("SKIP: no chromium")
        return 77
    os.makedirs(out, exist_ok=True)
    cases = {
        "duane-hunt": [os.path.join(real, "xry", "mo-nacl-22to35kv-9series-duanehunt.xry")],
        "dortmund": sorted(glob.glob(os.path.join(real, "labs", "cu-lif-35kv-*-absorber*.dat"))),
    }
    o = Options()
    o.binary_location = "/usr/bin/chromium"
    profile = tempfile.mkdtemp(prefix="kelvano-report-")
    for a in ("--headless=new", "--disable-gpu", f"--user-data-dir={profile}", "--no-first-run"):
        o.add_argument(a)
    if os.geteuid() == 0:
        o.add_argument("--no-sandbox")
    o.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    failures = 0
    driver = webdriver.Chrome(options=o, service=Service(executable_path="/usr/bin/chromedriver"))
    try:
        for name, files in cases.items():
            html = os.path.join(out, name + ".html")
            run = subprocess.run([kelvano, "--report", html] + files, capture_output=True, text=True)
            if run.returncode != 0:
                print(f"FAIL {name}: kelvano exited {run.returncode}: {run.stderr}")
                failures += 1
                continue
            sections = len(run.stdout.strip().splitlines()) - 1
            driver.get("file://" + os.path.abspath(html))
            errors = [e for e in driver.get_log("browser") if e["level"] == "SEVERE"]
            if errors:
                print(f"FAIL {name}: console errors {errors}")
                failures += 1
            pdf = base64.b64decode(driver.execute_cdp_cmd(
                "Page.printToPDF", {"paperWidth": 8.27, "paperHeight": 11.69,
                                    "preferCSSPageSize": True})["data"])
            with open(os.path.join(out, name + ".pdf"), "wb") as f:
                f.write(pdf)
            pages = pdf_pages(pdf)
            print(f"{name}: {sections} sections, {pages} pages")
            if sections < 1 or pages < sections + 1:
                print(f"FAIL {name}: {pages} pages for the head and {sections} sections")
                failures += 1
    finally:
        driver.quit()
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
