#!/usr/bin/python3
"""Makes the inputs of bench/run-pellix-bench in the given folder (needs
python3-reportlab, poppler-utils, espeak-ng and sox):

  text-300.pdf     300 pages of text
  scan-10.pdf      10 pages that are pictures of text (no text layer)
  speech-5min.wav  about five minutes of synthetic speech, 16 kHz mono
  tag-10k.json     an "nlp.tag" request: 10,000 answers, 40 themes

usage: make-pellix-bench.py <folder>"""
import json
import os
import random
import subprocess
import sys
import tempfile

from reportlab.lib.pagesizes import A4
from reportlab.pdfgen import canvas

folder = sys.argv[1]
os.makedirs(folder, exist_ok=True)
rng = random.Random(7)
WORDS = ("team support workload overtime deadline schedule pay salary benefit training manager colleague "
         "meeting shift rota weekend balance stress calm busy quiet clear fair late early plan help listen "
         "office remote travel budget equipment feedback career growth respect trust communication").split()


def sentence(count):
    return " ".join(rng.choice(WORDS) for _ in range(count)).capitalize() + "."


def text_pdf(path, pages, lines_per_page):
    page = canvas.Canvas(path, pagesize=A4, invariant=1)
    for _ in range(pages):
        page.setFont("Helvetica", 11)
        for line in range(lines_per_page):
            page.drawString(56, 780 - line * 16, sentence(12))
        page.showPage()
    page.save()


text_pdf(os.path.join(folder, "text-300.pdf"), 300, 45)

with tempfile.TemporaryDirectory() as work:
    text_pdf(os.path.join(work, "pages.pdf"), 10, 30)
    subprocess.run(["pdftoppm", "-r", "150", "-gray", "-png", os.path.join(work, "pages.pdf"),
                    os.path.join(work, "page")], check=True)
    scan = canvas.Canvas(os.path.join(folder, "scan-10.pdf"), pagesize=A4, invariant=1)
    for name in sorted(f for f in os.listdir(work) if f.endswith(".png")):
        scan.drawImage(os.path.join(work, name), 0, 0, width=A4[0], height=A4[1])
        scan.showPage()
    scan.save()

    script = " ".join(sentence(rng.randint(8, 16)) for _ in range(51))
    subprocess.run(["espeak-ng", "-v", "en-us", "-s", "150", "-w", os.path.join(work, "voice.wav"), script],
                   check=True)
    subprocess.run(["sox", os.path.join(work, "voice.wav"), "-r", "16000", "-c", "1", "-b", "16",
                    "-e", "signed-integer", os.path.join(folder, "speech-5min.wav")], check=True)

groups = ["staff", "managers", "volunteers", ""]
rows = [{"text": " ".join(sentence(rng.randint(5, 14)) for _ in range(rng.randint(1, 3))),
         "group": rng.choice(groups)} for _ in range(10000)]
themes = [{"id": "t%d" % i, "label": "Theme %d" % i, "keywords": rng.sample(WORDS, 4)} for i in range(40)]
with open(os.path.join(folder, "tag-10k.json"), "w") as out:
    json.dump({"id": 1, "op": "nlp.tag", "args": {"rows": rows, "themes": themes}}, out)
