"""The function reference as a reader sees it, in a real headless browser
(Debian's chromium): the page's DOM holds its tables and formula blocks,
and a screenshot of its first export (MPUK_: the formulas, the input and
output tables, the worked example) shows them laid out with the site's
style sheet, not a blank page. The screenshot is kept for a look.

    check_browser.py HTML_DIR OUTPUT_DIR
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

from PIL import Image

html, out = (os.path.abspath(a) for a in sys.argv[1:3])
page = os.path.join(html, "functions.html")
os.makedirs(out, exist_ok=True)
shot = os.path.join(out, "functions-mpuk_.png")
section = "mpuk-pipe-pair-heat-loss"
# The page opened at the section, as a link to it opens it (a frame, since
# a screenshot of the page itself is taken from its top).
frame = os.path.join(out, "functions-mpuk_.html")
with open(frame, "w", encoding="utf-8") as f:
    f.write('<!DOCTYPE html><html><body style="margin:0">'
            f'<iframe src="file://{page}#{section}" style="border:0;width:1200px;height:1600px">'
            '</iframe></body></html>')
browser = shutil.which("chromium") or sys.exit("no chromium (Debian: chromium)")

profile = tempfile.mkdtemp(prefix="ext-tuq-chromium-")
flags = ["--headless", "--disable-gpu", "--disable-background-networking",
         "--disable-component-update", "--disable-sync", "--no-first-run",
         f"--user-data-dir={profile}", "--window-size=1200,1600", "--hide-scrollbars",
         "--virtual-time-budget=3000"]
if os.geteuid() == 0:
    flags.append("--no-sandbox")
try:
    dom = subprocess.run([browser, *flags, "--dump-dom", "file://" + page], check=True,
                         capture_output=True, text=True, timeout=120).stdout
    subprocess.run([browser, *flags, f"--screenshot={shot}", "file://" + frame], check=True,
                   capture_output=True, timeout=120)
finally:
    shutil.rmtree(profile, ignore_errors=True)

tables = len(re.findall(r"<table\b", dom))
cells = len(re.findall(r"<td\b", dom))
formula = "q1 = (T1 − Tg) Fs + X"
pre = [m for m in re.findall(r"<pre\b.*?</pre>", dom, flags=re.S) if formula in re.sub("<[^>]+>", "", m)]
problems = []
if tables < 11 or cells < 100:
    problems.append(f"the page's DOM has {tables} tables and {cells} cells")
if f'id="{section}"' not in dom:
    problems.append(f"no section {section}")
if not pre:
    problems.append(f"no preformatted formula block holds '{formula}'")

image = Image.open(shot).convert("RGB")
small = image.resize((image.width // 4, image.height // 4))
pixels = list(small.getdata())
ink = sum(1 for p in pixels if sum(p) < 600) / len(pixels)
colours = len(set(pixels))
if ink < 0.02 or colours < 32:
    problems.append(f"the screenshot looks empty: {ink:.1%} ink, {colours} colours")
print(f"functions.html: {tables} tables, {cells} cells, the formula block; screenshot "
      f"{image.width}x{image.height}, {ink:.1%} ink, {colours} colours: {shot}")
for p in problems:
    print("  " + p, file=sys.stderr)
sys.exit(1 if problems else 0)
