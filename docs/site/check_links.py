"""Every internal link of the built site resolves: each relative href and
src names a file of the site, and each #fragment an id in that file.
Links to other sites are left alone (the check runs offline).

    check_links.py HTML_DIR
"""
import html.parser
import os
import sys
import urllib.parse

root = os.path.abspath(sys.argv[1])


class Page(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.ids, self.links = set(), []

    def handle_starttag(self, tag, attrs):
        for name, value in attrs:
            if name in ("id", "name") and value:
                self.ids.add(value)
            if name in ("href", "src") and value:
                self.links.append(value)


pages = {}
for d, _, files in os.walk(root):
    for f in files:
        if f.endswith(".html"):
            p = Page()
            with open(os.path.join(d, f), encoding="utf-8") as fh:
                p.feed(fh.read())
            pages[os.path.join(d, f)] = p

bad = []
for path, page in pages.items():
    for link in page.links:
        url = urllib.parse.urlparse(link)
        if url.scheme or url.netloc or link.startswith("mailto:"):
            continue
        target = os.path.normpath(os.path.join(os.path.dirname(path), urllib.parse.unquote(url.path))) \
            if url.path else path
        if not os.path.exists(target):
            bad.append(f"{os.path.relpath(path, root)}: {link}: no file")
        elif url.fragment and target.endswith(".html") and url.fragment not in pages[target].ids:
            bad.append(f"{os.path.relpath(path, root)}: {link}: no anchor")
for b in bad:
    print(b, file=sys.stderr)
print(f"{len(pages)} pages, {sum(len(p.links) for p in pages.values())} links, "
      f"{len(bad)} that do not resolve")
sys.exit(1 if bad else 0)
