#!/usr/bin/env python3
"""Writes an HTML copy of each Markdown document, for readers without a
Markdown viewer: md2html.py OUT_DIR FILE.md...

Links between the documents point to the HTML copies. The output depends
only on the input text, so a release built twice holds the same bytes.
"""
import html
import os
import re
import sys

import markdown

PAGE = """<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>{title}</title>
<style>
body {{ font-family: sans-serif; max-width: 52em; margin: 2em auto; padding: 0 1em; line-height: 1.45; }}
code, pre {{ font-family: monospace; background: #f3f3f3; }}
pre {{ padding: 0.6em; overflow-x: auto; }}
table {{ border-collapse: collapse; }}
th, td {{ border: 1px solid #bbb; padding: 0.2em 0.5em; vertical-align: top; }}
</style>
</head>
<body>
{body}
</body>
</html>
"""

LOCAL_MD_LINK = re.compile(r'href="([^":/#]+)\.md(#[^"]*)?"')


def convert(text):
    body = markdown.markdown(text, extensions=["tables", "fenced_code", "toc"], output_format="html")
    body = LOCAL_MD_LINK.sub(lambda m: 'href="%s.html%s"' % (m.group(1), m.group(2) or ""), body)
    heading = re.search(r"^#\s+(.+)$", text, re.MULTILINE)
    title = heading.group(1).strip() if heading else "cabguard"
    return PAGE.format(title=html.escape(title.replace("`", "")), body=body)


def main(argv):
    if len(argv) < 3:
        sys.stderr.write("usage: md2html.py OUT_DIR FILE.md...\n")
        return 2
    out_dir = argv[1]
    os.makedirs(out_dir, exist_ok=True)
    for path in argv[2:]:
        with open(path, encoding="utf-8") as f:
            page = convert(f.read())
        name = os.path.splitext(os.path.basename(path))[0] + ".html"
        with open(os.path.join(out_dir, name), "w", encoding="utf-8", newline="\n") as f:
            f.write(page)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
