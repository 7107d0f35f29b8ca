#!/usr/bin/env python3
"""Compares two folders written by write_report_pages (bench/write_report_pages.cpp),
before and after a change of the printing.

PDF files: every stream inflated and compared byte for byte, and the rest of
the file apart from its creation date, stream lengths and offsets. Where they
differ, the words of every page with their boxes (pdftotext -bbox), and the
pages rendered by pdftoppm (all of them up to 60, else a spread of them),
pixel by pixel. Images: compared pixel by pixel (ImageMagick).

usage: scripts/compare-report-pages.py BEFORE AFTER [DPI]"""
import os
import re
import subprocess
import sys
import tempfile
import zlib


def streams(path):
    """The inflated streams of a PDF file, and the file without them."""
    data = open(path, 'rb').read()
    inflated, rest, pos = [], [], 0
    for match in re.finditer(rb'stream\n(.*?)\nendstream', data, re.S):
        rest.append(data[pos:match.start()])
        pos = match.end()
        try:
            inflated.append(zlib.decompress(match.group(1)))
        except zlib.error:
            inflated.append(match.group(1))
    rest.append(data[pos:])
    skeleton = re.sub(rb'/CreationDate \(D:[^)]*\)', b'', b''.join(rest))
    skeleton = re.sub(rb'\n\d+\nendobj', b'\nLENGTH\nendobj', skeleton)
    skeleton = re.sub(rb'\d{10} 00000 n', b'OFFSET', skeleton)
    skeleton = re.sub(rb'startxref\n\d+', b'startxref', skeleton)
    return inflated, skeleton


def page_count(path):
    info = subprocess.run(['pdfinfo', path], capture_output=True, text=True).stdout
    return int(re.search(r'Pages:\s+(\d+)', info).group(1))


def pages_to_render(count):
    if count <= 60:
        return list(range(1, count + 1))
    return sorted(set(list(range(1, 21)) + list(range(21, count + 1, 97)) + [count]))


def rendered(path, page, dpi, folder, tag):
    prefix = os.path.join(folder, '%s-%06d' % (tag, page))
    subprocess.run(['pdftoppm', '-r', str(dpi), '-gray', '-f', str(page), '-l', str(page),
                    '-singlefile', path, prefix], check=True)
    return open(prefix + '.pgm', 'rb').read()


def words(path):
    """The words of each page with their boxes, sorted."""
    html = subprocess.run(['pdftotext', '-bbox', path, '-'], capture_output=True, text=True).stdout
    return [sorted(re.findall(r'<word [^>]*>[^<]*</word>', page)) for page in html.split('<page ')[1:]]


def compare_pdf(before, after, name, dpi):
    if streams(before) == streams(after):
        return 0
    print(name + ': the files differ')
    count = page_count(before)
    if page_count(after) != count:
        print('  page count %d, now %d' % (count, page_count(after)))
        return 1
    faults = 0
    changed = [i + 1 for i, (a, b) in enumerate(zip(words(before), words(after))) if a != b]
    if changed:
        print('  words or their boxes differ on pages', changed[:10])
        faults += 1
    with tempfile.TemporaryDirectory() as folder:
        pages = pages_to_render(count)
        for page in pages:
            if rendered(before, page, dpi, folder, 'a') != rendered(after, page, dpi, folder, 'b'):
                print('  pixels differ on page', page)
                return faults + 1
    print('  pages identical at %d dpi (%d of %d rendered)' % (dpi, len(pages), count))
    return faults


def compare_image(before, after, name):
    result = subprocess.run(['compare', '-metric', 'AE', before, after, 'null:'],
                            capture_output=True, text=True)
    if result.stderr.strip() == '0':
        return 0
    print(name + ': %s pixels differ' % result.stderr.strip())
    return 1


def main(before, after, dpi):
    names = sorted(f for f in os.listdir(before) if f.endswith(('.pdf', '.png')))
    faults = 0
    for name in names:
        a, b = os.path.join(before, name), os.path.join(after, name)
        if not os.path.exists(b):
            print(name + ': missing')
            faults += 1
        elif name.endswith('.png'):
            faults += compare_image(a, b, name)
        else:
            faults += compare_pdf(a, b, name, dpi)
    print('%d files compared, %d differ' % (len(names), faults))
    return 1 if faults else 0


if __name__ == '__main__':
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1], sys.argv[2], int(sys.argv[3]) if len(sys.argv) > 3 else 150))
