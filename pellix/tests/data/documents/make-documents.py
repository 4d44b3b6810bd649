#!/usr/bin/python3
"""Makes the PDF and image fixtures of pdf.extract and vision.ocr (run once by
hand; needs python3-reportlab, python3-pil, poppler-utils and qpdf).

  report.pdf      three pages of text; page 2 is blank
  locked.pdf      report.pdf encrypted with a user password (qpdf)
  scan.pdf        one page holding only a picture of text: no text layer
  zero-width.pdf  page 1's media box 0 points wide, page 2 with text
  notes.png/.jpg/.tif  a picture of printed lines (the same picture)
  blank.png       a white picture without text
"""
import subprocess
import tempfile

from PIL import Image
from reportlab.lib.pagesizes import A5
from reportlab.pdfgen import canvas

FONT = "Helvetica"


def write_lines(page, lines, top=540, size=12):
    page.setFont(FONT, size)
    for i, line in enumerate(lines):
        page.drawString(48, top - i * (size + 8), line)


def report():
    page = canvas.Canvas("report.pdf", pagesize=A5, invariant=1)
    write_lines(page, ["Interview summary", "Participants valued the weekly check-ins.",
                       "Several asked for clearer deadlines."])
    page.showPage()
    page.showPage()  # page 2: blank
    write_lines(page, ["Follow-up", "Café staff reported fewer late shifts — a 12% drop."])
    page.drawString(48, 300, "Second column of text, lower on the page.")
    page.showPage()
    page.save()
    subprocess.run(["qpdf", "--encrypt", "reader", "owner", "256", "--", "report.pdf", "locked.pdf"], check=True)


NOTES = ["Participants described the new schedule", "as calmer and easier to plan around.",
         "Two teams asked for more training time."]


def notes_picture():
    # Printed lines drawn by reportlab, rasterised by pdftoppm in grey.
    with tempfile.TemporaryDirectory() as work:
        page = canvas.Canvas(work + "/notes.pdf", pagesize=(420, 140), invariant=1)
        write_lines(page, NOTES, top=110, size=14)
        page.showPage()
        page.save()
        subprocess.run(["pdftoppm", "-r", "150", "-gray", "-png", "-singlefile", work + "/notes.pdf", work + "/notes"],
                       check=True)
        return Image.open(work + "/notes.png").convert("L")


def pictures():
    picture = notes_picture()
    picture.save("notes.png", optimize=True)
    picture.save("notes.jpg", quality=85)
    picture.save("notes.tif", compression="tiff_deflate")
    Image.new("L", (300, 120), 255).save("blank.png", optimize=True)
    scan = canvas.Canvas("scan.pdf", pagesize=(420, 140), invariant=1)
    scan.drawInlineImage(picture, 0, 0, width=420, height=140)
    scan.showPage()
    scan.save()


def zero_width():
    page = canvas.Canvas("zero-width-source.pdf", pagesize=A5, invariant=1)
    write_lines(page, ["This page is never shown."])
    page.showPage()
    write_lines(page, ["Only this page has room for text."], size=16)
    page.showPage()
    page.save()
    # Page 1's media box edited to 0 points wide in qpdf's editable form.
    qdf = subprocess.run(["qpdf", "--qdf", "--object-streams=disable", "zero-width-source.pdf", "-"],
                         capture_output=True, check=True).stdout
    first = qdf.index(b"/MediaBox")
    end = qdf.index(b"]", first)
    qdf = qdf[:first] + b"/MediaBox [ 0 0 0 595.2756 ]" + b" " * (end + 1 - first - 29) + qdf[end + 1:]
    fixed = subprocess.run(["fix-qdf"], input=qdf, capture_output=True, check=True).stdout
    with tempfile.NamedTemporaryFile(suffix=".pdf") as edited:
        edited.write(fixed)
        edited.flush()
        subprocess.run(["qpdf", edited.name, "zero-width.pdf"], check=True)
    subprocess.run(["rm", "zero-width-source.pdf"], check=True)


report()
pictures()
zero_width()
