#!/usr/bin/env python3
"""The readers in a real browser: headless Chromium through WebDriver against
a local server of build-web/site. Every screen the page shows is compared
with what the native program's headless backend shows after the same input
(its screen dumps and shots), so the web backend must draw, take keys and
clicks, and keep files exactly as the other backends do.

Run by `bash tools/dev web-test`:
    web_test.py --site build-web/site --bin build/bin --shots build-web/shots
"""
import argparse
import base64
import gzip
import html.parser
import http.server
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import time
import zlib

import html5lib
from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.actions.action_builder import ActionBuilder
from selenium.webdriver.common.keys import Keys

SEED = 3
# What may differ between a page and a headless run of the same screen: the
# text cursor's blink phase (a 9x2 cell), nothing else.
TOLERANCE = 0.001
TIMEOUT = 30.0

# ------------------------------------------------------------ expected screens


def dump_rgba(path):
    """A graphics screen dump (docs/automation.md) as width, height, RGBA."""
    data = open(path, 'rb').read()
    assert data[:8] == b'VPCDUMP1', path
    kind = data[8]
    width, height = struct.unpack_from('<HH', data, 9)
    assert kind == 1, f'{path}: not a graphics screen'
    dac = data[13:13 + 768]
    palette = []
    for i in range(256):
        r, g, b = (((v << 2) | (v >> 4)) & 0xFF for v in dac[i * 3:i * 3 + 3])
        palette.append(bytes((r, g, b, 255)))
    pixels = data[781:781 + width * height]
    return width, height, b''.join(palette[p] for p in pixels)


def png_rgba(path):
    """An 8-bit RGB or RGBA PNG (the headless shots) as width, height, RGBA."""
    data = open(path, 'rb').read()
    assert data[:8] == b'\x89PNG\r\n\x1a\n', path
    at, idat, width, height, channels = 8, b'', 0, 0, 3
    while at < len(data):
        length, kind = struct.unpack_from('>I4s', data, at)
        body = data[at + 8:at + 8 + length]
        if kind == b'IHDR':
            width, height, depth, colour = struct.unpack_from('>IIBB', body)
            assert depth == 8 and colour in (2, 6), path
            channels = 3 if colour == 2 else 4
        elif kind == b'IDAT':
            idat += body
        at += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = previous[i]
            c = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + b) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 0xFF
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
        rows.append(bytes(line))
        previous = line
    pixels = b''.join(rows)
    if channels == 3:
        out = bytearray(width * height * 4)
        out[0::4], out[1::4], out[2::4] = pixels[0::3], pixels[1::3], pixels[2::3]
        out[3::4] = b'\xff' * (width * height)
        pixels = bytes(out)
    return width, height, pixels


def headless(bin_dir, archive, program, args, steps, files=None):
    """Runs PROGRAM headless in a fresh directory (the DOS way: the archive
    beside its files). steps: (name, script lines, 'dump'|'shot'). Returns the
    directory, where NAME.dmp or NAME.png hold each step's screen."""
    directory = tempfile.mkdtemp(prefix=f'web-test-{program}-')
    shutil.copy(archive, os.path.join(directory, 'BM14.DAT'))
    for name, data in (files or {}).items():
        open(os.path.join(directory, name), 'wb').write(data)
    script = []
    for name, lines, kind in steps:
        script += lines
        script += ['wait 20', f'dump {name}.dmp' if kind == 'dump' else f'shot {name}.png']
    open(os.path.join(directory, 'script.txt'), 'w').write('\n'.join(script) + '\n')
    command = [os.path.join(bin_dir, program), '--headless', '--seed', str(SEED), '--script', 'script.txt'] + args
    result = subprocess.run(command, cwd=directory, capture_output=True, timeout=120)
    assert result.returncode == 0, f'{command}: {result.returncode} {result.stderr.decode(errors="replace")}'
    return directory


def expected(directory, name, kind):
    return dump_rgba(os.path.join(directory, name + '.dmp')) if kind == 'dump' else \
        png_rgba(os.path.join(directory, name + '.png'))

# -------------------------------------------------------------------- browser


class Quiet(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def serve(site):
    handler = lambda *a, **k: Quiet(*a, directory=site, **k)
    server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server, f'http://127.0.0.1:{server.server_address[1]}/'


def browser(profile, downloads):
    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which('chromium') or '/usr/bin/chromium'
    for arg in ('--headless=new', '--no-sandbox', '--disable-gpu', '--disable-dev-shm-usage',
                '--window-size=1000,800', f'--user-data-dir={profile}'):
        options.add_argument(arg)
    options.add_experimental_option('prefs', {'download.default_directory': downloads,
                                              'download.prompt_for_download': False})
    driver = webdriver.Chrome(service=Service(shutil.which('chromedriver') or '/usr/bin/chromedriver'),
                              options=options)
    driver.execute_cdp_cmd('Browser.setDownloadBehavior', {'behavior': 'allow', 'downloadPath': downloads})
    return driver


CANVAS_PIXELS = '''
var c = document.getElementById('canvas');
var d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
var s = '';
for (var i = 0; i < d.length; i += 0x8000) s += String.fromCharCode.apply(null, d.subarray(i, i + 0x8000));
return [c.width, c.height, btoa(s)];
'''


def difference(shown, wanted):
    """The share of pixels that differ, 1.0 for another size."""
    (w1, h1, a), (w2, h2, b) = shown, wanted
    if (w1, h1) != (w2, h2):
        return 1.0
    differ = sum(1 for i in range(0, len(a), 4) if a[i:i + 3] != b[i:i + 3])
    return differ / (w1 * h1)


class Page:
    def __init__(self, driver, shots):
        self.driver, self.shots = driver, shots

    def open(self, url):
        self.driver.get(url)
        self.wait_for('return !!(window.Module && Module.vpcFrames)', 'the first frame')

    def js(self, script):
        return self.driver.execute_script(script)

    def wait_for(self, condition, what, timeout=TIMEOUT):
        end = time.time() + timeout
        while time.time() < end:
            if self.js(condition):
                return
            time.sleep(0.05)
        raise AssertionError(f'waited in vain for {what}')

    def canvas(self):
        width, height, data = self.js(CANVAS_PIXELS)
        return width, height, base64.b64decode(data)

    def expect(self, name, wanted):
        """Waits until the canvas shows WANTED; a shot of the page either way."""
        end = time.time() + TIMEOUT
        share = 1.0
        while time.time() < end:
            share = difference(self.canvas(), wanted)
            if share <= TOLERANCE:
                break
            time.sleep(0.1)
        self.driver.save_screenshot(os.path.join(self.shots, name + '.png'))
        assert share <= TOLERANCE, f'{name}: {share:.2%} of the pixels differ from the headless run'

    def keys(self, *names):
        for name in names:
            chain = ActionChains(self.driver)
            mods = []
            while '+' in name and len(name) > 1:
                mod, name = name.split('+', 1)
                mods.append({'Ctrl': Keys.CONTROL, 'Alt': Keys.ALT, 'Shift': Keys.SHIFT}[mod])
            key = {'Space': ' ', 'Enter': Keys.ENTER, 'Esc': Keys.ESCAPE, 'Down': Keys.DOWN, 'Up': Keys.UP,
                   'PgDn': Keys.PAGE_DOWN, 'PgUp': Keys.PAGE_UP, 'Home': Keys.HOME, 'End': Keys.END}.get(name)
            if key is None and name.startswith('F') and name[1:].isdigit():
                key = getattr(Keys, name)
            if key is None:
                key = name
            for mod in mods:
                chain.key_down(mod)
            chain.send_keys(key)
            for mod in reversed(mods):
                chain.key_up(mod)
            chain.perform()
            time.sleep(0.05)

    def point(self, x, y, width=640, height=400):
        """The host pointer over pixel (x, y) of the program's screen."""
        r = self.js('var r = document.getElementById("canvas").getBoundingClientRect();'
                    'return [r.left, r.top, r.width, r.height];')
        action = ActionBuilder(self.driver)
        action.pointer_action.move_to_location(round(r[0] + (x + 0.5) * r[2] / width),
                                               round(r[1] + (y + 0.5) * r[3] / height))
        action.perform()

    def click(self):
        action = ActionBuilder(self.driver)
        action.pointer_action.click()
        action.perform()

    def away(self):
        """The pointer off the canvas, so that a new page gets no pointer move."""
        action = ActionBuilder(self.driver)
        action.pointer_action.move_to_location(1, 1)
        action.perform()

    def saved(self, program, name):
        """A file of PROGRAM's as the page keeps it (its data directory)."""
        return self.js(f'try {{ return Array.from(Module.FS.readFile("/save/{program}/{name}")); }}'
                       f' catch (e) {{ return null; }}')

    def cpu_share(self, seconds=3.0):
        """The page's main thread busy share while nothing happens."""
        self.driver.execute_cdp_cmd('Performance.enable', {})
        def task():
            metrics = self.driver.execute_cdp_cmd('Performance.getMetrics', {})['metrics']
            return {m['name']: m['value'] for m in metrics}['TaskDuration']
        start = task()
        time.sleep(seconds)
        return (task() - start) / seconds

    def cdp(self, command, params=None):
        return self.driver.execute_cdp_cmd(command, params or {})

    def canvas_point(self, x, y, width=640, height=400):
        """Where pixel (x, y) of the program's screen is on the page."""
        r = self.js('var r = document.getElementById("canvas").getBoundingClientRect();'
                    'return [r.left, r.top, r.width, r.height];')
        return r[0] + (x + 0.5) * r[2] / width, r[1] + (y + 0.5) * r[3] / height

    def touch(self, x, y, hold=0.0, up_by=0.0):
        """A finger at (x, y) on the page: held HOLD seconds, moved UP_BY up."""
        self.cdp('Input.dispatchTouchEvent', {'type': 'touchStart', 'touchPoints': [{'x': x, 'y': y}]})
        if up_by:
            for i in range(1, 11):
                time.sleep(0.02)
                self.cdp('Input.dispatchTouchEvent',
                         {'type': 'touchMove', 'touchPoints': [{'x': x, 'y': y - up_by * i / 10}]})
        time.sleep(hold or 0.05)
        self.cdp('Input.dispatchTouchEvent', {'type': 'touchEnd', 'touchPoints': []})
        time.sleep(0.05)

    def tap_bar_button(self, test, what):
        """Taps the shown key bar button for which the JS expression TEST
        (of b) holds."""
        r = self.js(f'var b = Array.from(document.querySelectorAll(".vpc-keys button"))'
                    f'.find(function (b) {{ return {test} && b.offsetParent; }});'
                    f'if (!b) return null; var r = b.getBoundingClientRect();'
                    f'return [r.left + r.width / 2, r.top + r.height / 2];')
        assert r is not None, f'no button {what} in the key bar'
        self.touch(r[0], r[1])

    def key_button(self, key):
        """Taps the key bar's button that types KEY."""
        self.tap_bar_button(f'b.dataset.key === {key!r}', f'for {key}')

    def tap_text(self, text):
        """Taps the key bar's button with this label."""
        self.tap_bar_button(f'b.textContent === {text!r}', repr(text))

    def shown_box(self):
        """The shown picture's and its room's rectangles, in CSS pixels."""
        return self.js('var v = document.querySelector("#screen canvas[aria-hidden]").getBoundingClientRect();'
                       'var s = document.getElementById("screen").getBoundingClientRect();'
                       'return [[v.left, v.top, v.width, v.height], [s.left, s.top, s.width, s.height]];')

# ---------------------------------------------------------------------- tests


def bm14_steps_first_run():
    # (name, headless script lines, kind, what the page does)
    return [
        ('bm14-question', [], 'shot', lambda p: None),
        ('bm14-title', ['text "i"'], 'dump', lambda p: p.keys('i')),
        ('bm14-menu1', ['key Space'], 'dump', lambda p: p.keys('Space')),
        ('bm14-article-by-keys', ['key Down', 'key Enter'], 'dump', lambda p: p.keys('Down', 'Enter')),
        ('bm14-menu1-again', ['key Esc'], 'dump', lambda p: p.keys('Esc')),
        ('bm14-row3-clicked', ['move 320 164', 'wait 2', 'click left'], 'dump',
         lambda p: (p.point(320, 164), p.click())),
        ('bm14-article-by-clicks', ['click left'], 'dump', lambda p: p.click()),
        ('bm14-scrolled', ['key PgDn'], 'dump', lambda p: p.keys('PgDn')),
        ('bm14-printed', ['key p'], 'dump', lambda p: p.keys('p')),
        ('bm14-bookmarked', ['key Ctrl+F2'], 'dump', lambda p: p.keys('Ctrl+F2')),
    ]


def bm14_steps_second_run():
    return [
        ('bm14-reloaded', [], 'shot', lambda p: None),
        ('bm14-title-again', ['text "i"'], 'dump', lambda p: p.keys('i')),
        ('bm14-menu1-reloaded', ['key Space'], 'dump', lambda p: p.keys('Space')),
        ('bm14-bookmark-recalled', ['key Alt+F2'], 'dump', lambda p: p.keys('Alt+F2')),
        ('bm14-back', ['key Esc'], 'dump', lambda p: p.keys('Esc')),
        # The stand-in chord, for browsers that keep Alt+F2.
        ('bm14-bookmark-by-alt-2', ['key Alt+F2'], 'dump', lambda p: p.keys('Alt+2')),
    ]


def run_steps(page, directory, steps):
    for name, _, kind, act in steps:
        act(page)
        page.expect(name, expected(directory, name, kind))


def test_bm14(page, url, args, report):
    """Start question, title picture, menu 1, articles by keys and by clicks,
    printing, a bookmark that survives a reload, BM14.CFG kept."""
    first = bm14_steps_first_run()
    run1 = headless(args.bin, args.archive, 'bm14', [], [s[:3] for s in first])
    # The yardstick of the idle page: the site's static index page.
    page.driver.get(url + 'index.html')
    time.sleep(1)
    static_share = page.cpu_share()
    report['static page main thread busy (share)'] = round(static_share, 4)
    t0 = time.time()
    page.open(url + f'reader.html?program=bm14&seed={SEED}')
    report['bm14 first frame after navigation start (ms)'] = round(page.js('return Module.vpcFirstFrameAt'), 1)
    report['bm14 page load to first frame, wall clock (s)'] = round(time.time() - t0, 2)
    run_steps(page, run1, first[:3])
    time.sleep(1)  # past the half second in which a program that just drew is still looked at every frame
    frames = page.js('return Module.vpcFrames || 0')
    wake_ups = page.js('return Module.vpcWakeUps || 0')
    share = page.cpu_share()
    report['bm14 main thread busy in menu 1 (share)'] = round(share, 4)
    report['bm14 in menu 1 against the static page'] = round(share / static_share, 2) if static_share else None
    report['bm14 frames presented while idle in menu 1 (3 s)'] = page.js('return Module.vpcFrames || 0') - frames
    # Nothing is due in the menu (no blink, no script): only input wakes it.
    wake_ups = page.js('return Module.vpcWakeUps || 0') - wake_ups
    assert wake_ups == 0, f'bm14 idle in its menu was woken {wake_ups} times in 3 s without input'
    # The key that ends the idle is answered at once: from the key to the
    # picture that answers it (the next row highlighted).
    page.js('window.vpcKeyAt = null; window.vpcAnsweredAt = null;'
            'document.addEventListener("keydown", function () {'
            '  if (window.vpcKeyAt === null) window.vpcKeyAt = performance.now(); }, true);'
            'var presented = Module.vpcPresented;'
            'Module.vpcPresented = function () {'
            '  if (window.vpcKeyAt !== null && window.vpcAnsweredAt === null) window.vpcAnsweredAt = performance.now();'
            '  presented(); };')
    run_steps(page, run1, first[3:])
    report['bm14 key to the frame answering it after 4 s idle (ms)'] = \
        page.js('return window.vpcAnsweredAt === null ? null : Math.round(window.vpcAnsweredAt - window.vpcKeyAt)')

    # The printout: offered as LPT1.TXT, the same text the headless run printed.
    page.wait_for('return !!(Module.vpcPrintouts && Module.vpcPrintouts.length)', 'the printout')
    printed = page.js('return Module.vpcPrintouts.join("")')
    headless_print = open(os.path.join(run1, 'LPT1.TXT'), 'rb').read().decode('utf-8')
    if printed != headless_print:
        open(os.path.join(args.shots, 'LPT1-page.txt'), 'w', encoding='utf-8').write(printed)
        open(os.path.join(args.shots, 'LPT1-headless.txt'), 'w', encoding='utf-8').write(headless_print)
        raise AssertionError('the printout differs from the headless run\'s LPT1.TXT (both in the shots)')
    end = time.time() + 10
    while time.time() < end and not os.path.exists(os.path.join(args.downloads, 'LPT1.TXT')):
        time.sleep(0.1)
    assert os.path.exists(os.path.join(args.downloads, 'LPT1.TXT')), 'LPT1.TXT was not downloaded'

    # A reload is a close request: bm14 ends as at a window's close and
    # writes BM14.CFG, which the next page finds.
    page.away()
    page.driver.refresh()
    page.wait_for('return !!(window.Module && Module.vpcFrames)', 'the first frame after the reload')
    cfg = open(os.path.join(run1, 'BM14.CFG'), 'rb').read()
    kept = page.saved('bm14', 'BM14.CFG')
    assert kept is not None, 'BM14.CFG was not kept over the reload'
    assert bytes(kept) == cfg, 'BM14.CFG kept over the reload differs from the headless run\'s'
    second = bm14_steps_second_run()
    run2 = headless(args.bin, args.archive, 'bm14', [], [s[:3] for s in second], {'BM14.CFG': cfg})
    run_steps(page, run2, second)


def test_bm14b(page, url, args, report):
    """The dialogue answered from the address, the title picture in 320x200,
    a menu, an article; BM14.KJL kept over a reload."""
    steps = [
        ('bm14b-title', [], 'dump', lambda p: None),
        ('bm14b-menu', ['key Space'], 'shot', lambda p: p.keys('Space')),
        ('bm14b-article', ['key Down', 'key Enter'], 'shot', lambda p: p.keys('Down', 'Enter')),
        ('bm14b-scrolled', ['key PgDn'], 'shot', lambda p: p.keys('PgDn')),
    ]
    run = headless(args.bin, args.archive, 'bm14b', ['S', 'V', '2'], [s[:3] for s in steps])
    page.open(url + f'reader.html?program=bm14b&args=S+V+2&seed={SEED}')
    run_steps(page, run, steps)
    page.driver.refresh()
    page.wait_for('return !!(window.Module && Module.vpcFrames)', 'the first frame after the reload')
    kept = page.saved('bm14b', 'BM14.KJL')
    assert kept is not None, 'BM14.KJL was not kept over the reload'
    assert bytes(kept) == open(os.path.join(run, 'BM14.KJL'), 'rb').read(), \
        f'BM14.KJL kept over the reload differs from the headless run\'s: {bytes(kept)}'


def test_page_fills_the_window(page, url, args, report):
    """The picture fills the room the page gives it at 4:3 in 1280x800 and
    1920x1080 windows, and its view is the canvas scaled (the middle of a
    menu row is the row's colour); the wheel scrolls an article three lines."""
    for width, height in ((1280, 800), (1920, 1080)):
        page.cdp('Emulation.setDeviceMetricsOverride',
                 {'width': width, 'height': height, 'deviceScaleFactor': 1, 'mobile': False})
        page.open(url + f'reader.html?program=bm14&seed={SEED}')
        view, room = page.shown_box()
        wanted_h = min(room[3], room[2] * 3 / 4)
        wanted_w = wanted_h * 4 / 3
        assert abs(view[3] - wanted_h) <= 1 and abs(view[2] - wanted_w) <= 1, \
            f'{width}x{height}: the picture is {view[2]}x{view[3]}, not {wanted_w:.0f}x{wanted_h:.0f} in {room}'
        assert abs(view[0] - (room[0] + (room[2] - view[2]) / 2)) <= 1, f'{width}x{height}: not centred'
        assert room[3] >= height - 40, f'{width}x{height}: the room is only {room[3]} high'
        report[f'bm14 picture in a {width}x{height} window'] = f'{view[2]:.0f}x{view[3]:.0f}'
    # The wheel in the article viewer: one notch, three lines.
    steps = [
        ('wheel-title', ['text "i"'], 'dump', lambda p: p.keys('i')),
        ('wheel-menu1', ['key Space'], 'dump', lambda p: p.keys('Space')),
        ('wheel-article', ['key Enter'], 'dump', lambda p: p.keys('Enter')),
        ('wheel-scrolled', ['key Down', 'wait 10', 'key Down', 'wait 10', 'key Down'], 'dump',
         lambda p: p.cdp('Input.dispatchMouseEvent', dict(zip(('x', 'y'), p.canvas_point(320, 200)),
                                                           type='mouseWheel', deltaX=0, deltaY=100))),
    ]
    run = headless(args.bin, args.archive, 'bm14', [], [s[:3] for s in steps])
    page.point(320, 200)  # where the program's pointer is
    run_steps(page, run, steps)
    page.cdp('Emulation.clearDeviceMetricsOverride')


def test_touch_and_offline(page, url, args, report):
    """A phone (390x844, touch): a whole read by touch only, the key bar and
    the question's answers as buttons; then offline, the reader starts from
    the service worker's cache and the bookmark is still there."""
    server, url = serve(args.site)  # its own, to take away
    try:
        page.cdp('Emulation.setDeviceMetricsOverride',
                 {'width': 390, 'height': 844, 'deviceScaleFactor': 3, 'mobile': True})
        page.cdp('Emulation.setTouchEmulationEnabled', {'enabled': True, 'maxTouchPoints': 5})
        page.open(url + f'reader.html?program=bm14&seed={SEED}')
        assert page.js('return !document.querySelector(".vpc-keys").hidden'), 'no key bar on a touch screen'
        view, room = page.shown_box()
        assert abs(view[2] - 390) <= 1, f'portrait: the picture is {view[2]} wide, not the width'
        bar = page.js('return document.querySelector(".vpc-keys").getBoundingClientRect().top')
        assert bar >= view[1] + view[3] - 1, 'the key bar is not below the picture'
        page.wait_for('return document.querySelectorAll(".vpc-answers button").length === 2', 'the answers')
        row = lambda p: p.touch(*p.canvas_point(320, 164))
        steps = [
            ('touch-title', ['text "i"'], 'dump', lambda p: p.key_button('i')),
            ('touch-menu1', ['key Space'], 'dump', lambda p: p.key_button(' ')),
            ('touch-row3', ['move 320 164', 'wait 2', 'click left'], 'dump', row),
            ('touch-article', ['click left'], 'dump', row),
            ('touch-swiped', ['key Down', 'wait 10', 'key Down', 'wait 10', 'key Down'], 'dump',
             lambda p: p.touch(*p.canvas_point(320, 164), up_by=view[3] * 3 / 25 * 1.5)),
            ('touch-bookmarked', ['key Ctrl+F2'], 'dump',
             lambda p: (p.tap_text('Bookmarks'), p.key_button('Ctrl+F2'))),
            ('touch-back', ['click right'], 'dump', lambda p: p.touch(*p.canvas_point(320, 164), hold=0.8)),
            ('touch-recalled', ['key Alt+F2'], 'dump', lambda p: p.key_button('Alt+F2')),
            ('touch-printed', ['key p'], 'dump', lambda p: p.key_button('p')),
        ]
        run = headless(args.bin, args.archive, 'bm14', [], [s[:3] for s in steps])
        run_steps(page, run, steps)
        page.wait_for('return !!(Module.vpcPrintouts && Module.vpcPrintouts.length)', 'the printout')
        assert page.js('return document.querySelector(".vpc-notice").textContent') == \
            'printed: LPT1.TXT is downloaded', 'no notice of the printout'
        # Landscape: the picture as high as the room, the key bar still there.
        page.cdp('Emulation.setDeviceMetricsOverride',
                 {'width': 844, 'height': 390, 'deviceScaleFactor': 3, 'mobile': True})
        time.sleep(0.3)
        view, room = page.shown_box()
        assert view[3] > 150 and abs(view[3] - min(room[3], room[2] * 3 / 4)) <= 1, f'landscape: {view} in {room}'
        # The whole site is kept: with the network gone the reader starts,
        # and the bookmark is there.
        page.wait_for('return !!navigator.serviceWorker.controller', 'the service worker', 60)
        page.wait_for('return caches.has ? true : false', 'the cache')
        page.driver.set_script_timeout(60)
        kept = page.driver.execute_async_script(
            'var done = arguments[0]; caches.keys().then(function (k) { return caches.open(k[0]); })'
            '.then(function (c) { return c.keys(); }).then(function (r) { done(r.length); });')
        assert kept >= 15, f'only {kept} files kept for offline reading'
        page.away()
        server.shutdown()
        server.server_close()
        page.cdp('Network.enable')
        page.cdp('Network.emulateNetworkConditions',
                 {'offline': True, 'latency': 0, 'downloadThroughput': -1, 'uploadThroughput': -1})
        page.driver.refresh()
        page.wait_for('return !!(window.Module && Module.vpcFrames)', 'the first frame offline')
        cfg = open(os.path.join(run, 'BM14.CFG'), 'rb').read()
        second = [
            ('offline-title', ['text "i"'], 'dump', lambda p: p.key_button('i')),
            ('offline-menu1', ['key Space'], 'dump', lambda p: p.key_button(' ')),
            ('offline-recalled', ['key Alt+F2'], 'dump',
             lambda p: (p.tap_text('Bookmarks'), p.key_button('Alt+F2'))),
        ]
        run2 = headless(args.bin, args.archive, 'bm14', [], [s[:3] for s in second], {'BM14.CFG': cfg})
        page.wait_for('return document.querySelectorAll(".vpc-answers button").length === 2', 'the answers offline')
        run_steps(page, run2, second)
    finally:
        server.shutdown()
        server.server_close()


def screen_text_run(bin_dir, archive, program, args, lines):
    """Runs PROGRAM headless with the script LINES (which write screentext and
    clipboard files); returns the directory."""
    directory = tempfile.mkdtemp(prefix=f'web-test-text-{program}-')
    shutil.copy(archive, os.path.join(directory, 'BM14.DAT'))
    open(os.path.join(directory, 'script.txt'), 'w').write('\n'.join(lines) + '\n')
    command = [os.path.join(bin_dir, program), '--headless', '--seed', str(SEED), '--script', 'script.txt'] + args
    result = subprocess.run(command, cwd=directory, capture_output=True, timeout=120)
    assert result.returncode == 0, f'{command}: {result.returncode} {result.stderr.decode(errors="replace")}'
    return directory


def told(directory, name, role):
    """The entries of ROLE in a screentext file."""
    out = []
    for entry in open(os.path.join(directory, name), encoding='utf-8').read().split('\n'):
        if entry.startswith(role + '\t'):
            out.append(entry[len(role) + 1:])
    return out


REGION = '''
var r = document.getElementById('screen-text');
var current = r.querySelector('li[aria-current="true"]');
var pre = r.querySelector('pre');
return {rows: Array.from(r.querySelectorAll('li')).map(function (li) { return li.textContent; }),
        current: current ? current.textContent : null,
        headings: Array.from(r.querySelectorAll('h2')).map(function (h) { return h.textContent; }),
        lines: pre ? pre.textContent : null,
        live: r.getAttribute('aria-live'),
        label: document.getElementById('canvas').getAttribute('aria-label')};
'''


def region_has(page, key, value, what):
    page.wait_for(f'return (function () {{ {REGION} }})().{key} === {json.dumps(value)}', what)
    return page.js(REGION)


def test_screen_text(page, url, args, report):
    """The live region mirrors bm14's menu (the highlighted row current) and
    its article page, and bm14b's text screen; Ctrl+Shift+C copies the
    article through the clipboard API, as the headless run's copy."""
    run = screen_text_run(args.bin, args.archive, 'bm14', [], [
        'text "i"', 'wait 20', 'key Space', 'wait 20', 'key Down', 'wait 20', 'screentext menu.txt',
        'key Enter', 'wait 20', 'screentext article.txt', 'key Ctrl+Shift+C', 'wait 2', 'clipboard clip.txt'])
    page.open(url + f'reader.html?program=bm14&seed={SEED}')
    page.keys('i')
    time.sleep(0.5)
    page.keys('Space')
    time.sleep(1.5)  # past the settling half second: the menu sleeps until the key
    page.keys('Down')
    current = told(run, 'menu.txt', 'current')[0]
    region = region_has(page, 'current', current, 'the menu in the live region')
    assert region['live'] == 'polite', region
    assert region['label'], 'the canvas has no text alternative'
    assert region['rows'] == [e.split('\t', 1)[1] for e in open(os.path.join(run, 'menu.txt'), encoding='utf-8')
                              .read().splitlines()], region
    page.keys('Enter')
    region = region_has(page, 'lines', '\n'.join(told(run, 'article.txt', 'line')), 'the article in the live region')
    assert region['headings'] == told(run, 'article.txt', 'heading'), region
    page.keys('Ctrl+Shift+c')
    page.wait_for('return typeof Module.vpcCopied === "string"', 'the copy')
    copied = page.js('return Module.vpcCopied')
    assert copied == open(os.path.join(run, 'clip.txt'), encoding='utf-8').read(), 'the copy differs from the headless one'

    run = screen_text_run(args.bin, args.archive, 'bm14b', ['S', 'V', '2'], [
        'wait 20', 'key Space', 'wait 20', 'key Down', 'key Enter', 'wait 20', 'screentext article.txt'])
    page.driver.get(url + f'reader.html?program=bm14b&args=S+V+2&seed={SEED}')
    page.wait_for('return !!(window.Module && Module.vpcFrames)', 'the first frame')
    time.sleep(0.5)
    page.keys('Space')
    time.sleep(0.5)
    page.keys('Down', 'Enter')
    region_has(page, 'lines', '\n'.join(told(run, 'article.txt', 'line')), 'the text screen in the live region')


class Links(html.parser.HTMLParser):
    """The addresses a page names (a href, img src, link href, script src)."""

    def __init__(self):
        super().__init__()
        self.links, self.ids = [], set()

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if 'id' in attrs:
            self.ids.add(attrs['id'])
        for name in ('href', 'src'):
            if attrs.get(name):
                self.links.append(attrs[name])


AXE_RUN = '''
var done = arguments[arguments.length - 1];
axe.run(document, {resultTypes: ['violations']}).then(function (r) {
  done(r.violations.map(function (v) {
    return v.id + ': ' + v.help + ' (' + v.nodes.map(function (n) { return n.target.join(' '); }).join(', ') + ')';
  }));
}, function (e) { done(['axe failed: ' + e]); });
'''


def test_edition(page, url, args, report):
    """The web edition beside the readers: every catalogue item has its page
    (bm14pack contents --json), every page parses as HTML without an error,
    every link resolves, every picture loads, the search finds, and axe-core
    reports no violation on the index, an article and the search page."""
    edition = os.path.join(args.site, 'edition')
    contents = json.loads(subprocess.run([os.path.join(args.bin, 'bm14pack'), 'contents', '--json', args.archive],
                                         capture_output=True, check=True).stdout)
    members = []

    def walk(items):
        for item in items:
            if item.get('member'):
                members.append(item['member'])
            walk(item.get('items', []))
    walk(contents['items'])
    pages = sorted(name for name in os.listdir(edition) if name.endswith('.html'))
    for member in members:
        assert member.split('.')[0].lower() + '.html' in pages, f'no page for {member}'
    ids = {}
    parser = html5lib.HTMLParser(strict=True)
    for name in pages:
        text = open(os.path.join(edition, name), encoding='utf-8').read()
        try:
            parser.parse(text)
        except Exception as error:  # noqa: BLE001 - html5lib's parse errors
            raise AssertionError(f'{name} does not parse: {error}') from error
        links = Links()
        links.feed(text)
        ids[name] = (links.ids, links.links)
    for name, (_, links) in ids.items():
        for link in links:
            if link.startswith('data:') or '://' in link:
                continue
            target, _, fragment = link.partition('#')
            target = target.split('?')[0] or name
            assert os.path.exists(os.path.join(edition, target)), f'{name}: {link} does not resolve'
            if fragment and target in ids:
                assert fragment in ids[target][0], f'{name}: {link} names no element'
    report['edition pages'] = len(pages)

    axe = open(args.axe, encoding='utf-8').read()
    for name in ('index.html', 'book.html', 'search.html'):
        page.driver.get(url + 'edition/' + name)
        page.wait_for('return document.readyState === "complete"', f'{name} loaded')
        broken = page.js('return Array.from(document.images).filter(function (i) {'
                         ' return !i.complete || i.naturalWidth === 0; }).map(function (i) { return i.src; })')
        assert not broken, f'{name}: pictures that do not load: {broken}'
        if name == 'book.html':
            page.wait_for('return document.fonts.status === "loaded"', 'the fonts')
            assert page.js('return Array.from(document.fonts).some(function (f) {'
                           ' return f.family.indexOf("Brindlemoor 14") >= 0 && f.status === "loaded"; })'), \
                'the issue\'s font did not load'
        if name == 'search.html':
            field = page.driver.find_element('id', 'q')
            field.send_keys('oz')
            page.wait_for('return document.querySelectorAll("#results li").length > 0', 'search results')
            first = page.js('return document.querySelector("#results a").getAttribute("href")')
            assert '#L' in first, first
        page.js(axe)
        violations = page.driver.execute_async_script(AXE_RUN)
        assert not violations, f'{name}: axe-core: ' + '; '.join(violations)
    page.driver.get(url + 'reader.html?program=bm14b')
    assert page.js('return !!document.querySelector("a[href=\'edition/index.html\']")'), 'the reader page does not link the edition'


def test_two_tabs(page, url, args, report):
    """bm14b in two tabs at once, each setting a bookmark of its own: the tab
    that ends last keeps the other's, and the next page finds both."""
    steps = [
        ('tabs-article', ['key Down', 'key Enter'], 'shot', lambda p: p.keys('Down', 'Enter')),
    ]
    run = headless(args.bin, args.archive, 'bm14b', ['S', 'N', '2'],
                   [s[:3] for s in steps] + [('tabs-marked', ['key Ctrl+F2', 'key Ctrl+F5', 'key Esc'], 'shot')])
    both = open(os.path.join(run, 'BM14.KJL'), 'rb').read() if os.path.exists(os.path.join(run, 'BM14.KJL')) \
        else None
    address = url + f'reader.html?program=bm14b&args=S+N+2&seed={SEED}'
    ended = 'return Module.vpcExitCode === 0 && !!Module.vpcSaves'

    page.open(address)
    first = page.driver.current_window_handle
    run_steps(page, run, steps)
    page.keys('Ctrl+F2')
    page.driver.switch_to.new_window('tab')
    page.open(address)
    run_steps(page, run, steps)
    page.keys('Ctrl+F5', 'Esc', 'Esc')  # back to the menu, and the end: BM14.KJL saved
    page.wait_for(ended, 'the second tab\'s end and save')
    page.driver.switch_to.window(first)
    page.keys('Esc', 'Esc')
    page.wait_for(ended, 'the first tab\'s end and save')

    page.driver.switch_to.new_window('tab')
    page.open(address)
    kept = page.saved('bm14b', 'BM14.KJL')
    if both is None:  # the headless run ends in the script's close request: it saves as at Esc
        raise AssertionError('the headless run kept no BM14.KJL')
    assert kept is not None and bytes(kept) == both, \
        f'BM14.KJL after both tabs: {kept and bytes(kept)}, not both bookmarks {both}'


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--site', required=True)
    parser.add_argument('--bin', required=True, help='the native bm14 and bm14b')
    parser.add_argument('--shots', required=True)
    parser.add_argument('--axe', required=True, help='axe-core\'s axe.min.js')
    args = parser.parse_args()
    args.site, args.bin, args.shots, args.axe = (os.path.abspath(p) for p in (args.site, args.bin, args.shots, args.axe))
    args.archive = os.path.join(args.site, 'BM14.DAT')
    shutil.rmtree(args.shots, ignore_errors=True)
    os.makedirs(args.shots)
    args.downloads = os.path.join(args.shots, 'downloads')
    os.makedirs(args.downloads)

    report = {}
    for name in ('bm14.wasm', 'bm14.js', 'bm14b.wasm', 'bm14b.js'):
        data = open(os.path.join(args.site, name), 'rb').read()
        report[f'{name} bytes (gzip -9)'] = f'{len(data)} ({len(gzip.compress(data, 9))})'

    server, url = serve(args.site)
    failures = 0
    tests = (test_bm14, test_bm14b, test_two_tabs, test_screen_text, test_edition, test_page_fills_the_window,
             test_touch_and_offline)
    for test in tests:
        profile = tempfile.mkdtemp(prefix='web-test-profile-')  # each test starts with empty storage
        driver = browser(profile, args.downloads)
        page = Page(driver, args.shots)
        started = time.time()
        try:
            test(page, url, args, report)
            print(f'PASS {test.__name__} ({time.time() - started:.1f} s)')
        except Exception as error:  # noqa: BLE001 - every failure is reported, the rest still runs
            failures += 1
            print(f'FAIL {test.__name__}: {error}')
            for entry in driver.get_log('browser'):
                print('   ', entry.get('message'))
        finally:
            driver.quit()
            shutil.rmtree(profile, ignore_errors=True)
    server.shutdown()
    for key, value in report.items():
        print(f'  {key}: {value}')
    print(f'Screenshots in {args.shots}')
    print(f'{len(tests) - failures} passed, {failures} failed')
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
