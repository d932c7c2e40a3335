#!/usr/bin/python3
"""Derive the order Xero writes child elements in from captured replies.

    /usr/bin/python3 sandbox/gen_element_order.py sandbox/tests/xero_samples \
        > sandbox/xerosandbox/element_order.py

Reads every <Response> document under the directory and, for each element
name (Invoice, LineItem, Contact ...), merges the orders its children were
seen in into one list: a child comes after every child that was seen before
it in some captured reply. The sandbox writes the elements it knows in that
order and keeps any others right after the element that preceded them.
Standard library only.
"""
import collections
import glob
import os
import sys
import xml.etree.ElementTree as ET


def collect(root_dir):
    before = collections.defaultdict(set)           # tag -> {(a, b)}
    first_seen = collections.defaultdict(dict)      # tag -> {child: first position}
    for path in sorted(glob.glob(os.path.join(root_dir, "**", "*.xml"), recursive=True)):
        with open(path, "rb") as f:
            data = f.read()
        if not data.strip():
            continue
        root = ET.fromstring(data)
        if root.tag != "Response":
            continue
        for elem in root.iter():
            names = []
            for c in elem:
                if c.tag not in names:
                    names.append(c.tag)
            if len(names) < 2 or all(c.tag == names[0] for c in elem):
                continue                            # a list of items, no order to learn
            seen = first_seen[elem.tag]
            for n in names:
                seen.setdefault(n, len(seen))
            for i, a in enumerate(names):
                for b in names[i + 1:]:
                    before[elem.tag].add((a, b))
    return before, first_seen


def merge(pairs, first_seen):
    """A list of the children honouring every consistent pair; a pair seen
    both ways is dropped (no order between the two)."""
    edges = {(a, b) for a, b in pairs if (b, a) not in pairs}
    names = sorted(first_seen, key=first_seen.get)
    incoming = {n: {a for a, b in edges if b == n} for n in names}
    out = []
    while names:
        ready = [n for n in names if not (incoming[n] - set(out))]
        if not ready:
            raise ValueError("cyclic order among %s" % names)
        out.append(ready[0])
        names.remove(ready[0])
    return out


def generate(root_dir):
    before, first_seen = collect(root_dir)
    lines = ['"""Order of child elements as Xero writes them, derived from the captured',
             "replies in tests/xero_samples by sandbox/gen_element_order.py.",
             'Generated: do not edit; run the generator again instead."""',
             "",
             "ORDER = {"]
    for tag in sorted(first_seen):
        if tag == "Response":
            continue
        lines.append("    %r: %r," % (tag, merge(before[tag], first_seen[tag])))
    lines.append("}")
    return "\n".join(lines) + "\n"


def main(argv):
    if len(argv) != 2:
        print("usage: gen_element_order.py SAMPLES_DIR > xerosandbox/element_order.py", file=sys.stderr)
        return 2
    sys.stdout.write(generate(argv[1]))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
