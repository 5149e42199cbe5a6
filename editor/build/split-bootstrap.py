#!/usr/bin/env python3
"""Installs the pinned Bootstrap 2.3.2 release files into the editor's layout
folder as framework/bootstrap2/: the style sheet split into the editor's
component files (css/<component>.css), the scripts (js/, with jQuery from
Debian's libjs-jquery) and the images (img/), plus the licence text.

The split follows the section order of the release's compiled bootstrap.css;
each section is found by the selector that opens it, and a missing anchor
stops the build (a different file would be split wrongly)."""
import argparse
import os
import shutil
import sys

# (section, first selector line) in file order.
ANCHORS = [
    ('helpers', '.clearfix {'), ('reset', 'article,'), ('scaffolding', 'body {'), ('grid', '.row {'),
    ('type', 'p {'), ('code', 'code,'), ('forms', 'form {'), ('tables', 'table {'),
    ('icons', '[class^="icon-"],'), ('dropdowns', '.dropup,'), ('wells', '.well {'), ('animations', '.fade {'),
    ('close', '.close {'), ('buttons', '.btn {'), ('button-groups', '.btn-group {'), ('alerts', '.alert {'),
    ('navs', '.nav {'), ('navbar', '.navbar {'), ('breadcrumbs', '.breadcrumb {'), ('pagination', '.pagination {'),
    ('pager', '.pager {'), ('modals', '.modal-backdrop {'), ('tooltip', '.tooltip {'), ('popovers', '.popover {'),
    ('thumbnails', '.thumbnails {'), ('media', '.media,'), ('labels', '.label,'),
    ('progress', '@-webkit-keyframes progress-bar-stripes {'), ('accordion', '.accordion {'),
    ('carousel', '.carousel {'), ('hero', '.hero-unit {'), ('utilities', '.pull-right {'),
]

COMPONENTS = {
    'grid': ['helpers', 'grid'],
    'scaffolding': ['reset', 'scaffolding'],
    'base-css': ['type', 'code', 'forms', 'tables', 'icons', 'buttons'],
    'components': ['button-groups', 'alerts', 'navs', 'navbar', 'breadcrumbs', 'pagination', 'pager',
                   'thumbnails', 'media', 'labels', 'progress', 'hero'],
    'js-components': ['dropdowns', 'modals', 'tooltip', 'popovers', 'accordion', 'carousel'],
    'miscellaneous': ['wells', 'animations', 'close', 'utilities'],
}


def split(css):
    lines = css.split('\n')
    banner_end = next(i for i, l in enumerate(lines) if l.strip() == '*/') + 1
    banner = '\n'.join(lines[:banner_end]) + '\n'
    starts = []
    pos = banner_end
    for name, anchor in ANCHORS:
        for i in range(pos, len(lines)):
            if lines[i].startswith(anchor):
                starts.append((name, i))
                pos = i + 1
                break
        else:
            sys.exit('bootstrap.css: section "%s" (%s) not found' % (name, anchor))
    sections = {}
    for k, (name, start) in enumerate(starts):
        end = starts[k + 1][1] if k + 1 < len(starts) else len(lines)
        sections[name] = '\n'.join(lines[start:end]).rstrip() + '\n'
    return banner, sections


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--package', required=True)
    ap.add_argument('--jquery', required=True)
    ap.add_argument('--licence', required=True)
    ap.add_argument('--out', required=True)
    a = ap.parse_args()
    css_dir = os.path.join(a.package, 'css')
    with open(os.path.join(css_dir, 'bootstrap.css'), encoding='utf-8') as f:
        css = f.read()
    with open(os.path.join(css_dir, 'bootstrap-responsive.css'), encoding='utf-8') as f:
        responsive = f.read()
    for text, name in ((css, 'bootstrap.css'), (responsive, 'bootstrap-responsive.css')):
        if 'v2.3.2' not in text[:200] or 'Bootstrap' not in text[:200]:
            sys.exit('%s is not the Bootstrap v2.3.2 release' % name)
    banner, sections = split(css)
    out_css = os.path.join(a.out, 'css')
    out_js = os.path.join(a.out, 'js')
    out_img = os.path.join(a.out, 'img')
    for d in (out_css, out_js, out_img):
        os.makedirs(d, exist_ok=True)
    for comp, parts in COMPONENTS.items():
        with open(os.path.join(out_css, comp + '.css'), 'w', encoding='utf-8') as f:
            f.write(banner + '\n' + '\n'.join(sections[p] for p in parts))
    with open(os.path.join(out_css, 'responsive.css'), 'w', encoding='utf-8') as f:
        f.write(responsive)
    for name in os.listdir(os.path.join(a.package, 'js')):
        if name.endswith('.js'):
            shutil.copyfile(os.path.join(a.package, 'js', name), os.path.join(out_js, name))
    shutil.copyfile(a.jquery, os.path.join(out_js, 'jquery.min.js'))
    for name in os.listdir(os.path.join(a.package, 'img')):
        shutil.copyfile(os.path.join(a.package, 'img', name), os.path.join(out_img, name))
    shutil.copyfile(a.licence, os.path.join(a.out, 'LICENSE'))


if __name__ == '__main__':
    main()
